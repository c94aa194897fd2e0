// Which version the folder holds, as the window marks it: looking never
// fails, whatever the folder. The mark of each state a folder can be in, and
// after an installation, is in backup_tests.cpp (MarkAndWhatIsKept).
#include "support.h"
#include "unit/switch_fixture.h"
#include "versions/installed_version.h"

#include <gtest/gtest.h>

namespace kestrune::test {
namespace {

TEST_F(FolderStateTest, LookingNeverFails)
{
    fill({{L"ET.exe", payloadBytes(L"ET_A")}, {L"ETDED.exe", payloadBytes(L"ETDED_A")}});
    ASSERT_STREQ(nameOf(installedVersion(game.path())), "A");
    // Not configured, a folder gone, a client a running game holds with no
    // sharing: nothing to mark, and no failure.
    EXPECT_STREQ(nameOf(installedVersion(L"")), "None");
    EXPECT_STREQ(nameOf(installedVersion(game / L"désinstallé")), "None");
    FileHolder running(game / L"ETDED.exe");
    EXPECT_STREQ(nameOf(installedVersion(game.path())), "None");
}

}  // namespace
}  // namespace kestrune::test
