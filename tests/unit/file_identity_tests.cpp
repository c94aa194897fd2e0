// Files on a volume that gives no identities (index 0 for every file, as
// some SMB servers and NAS report): no two files are taken for one, by the
// backups nor by the look for a running program.
#include "error.h"
#include "files/file_identity.h"
#include "support.h"
#include "texts.h"
#include "unit/switch_fixture.h"

#include <gtest/gtest.h>

#include <optional>

namespace kestrune::test {
namespace {

// Where the volume gives no file identities (index 0 for every file, as
// some SMB servers and NAS report), no two files are taken for one: an
// unknown client whose rename was reported failed after it was done stays
// kept as ET.exe.bak; a running server is still recognised (by its full
// path, told at once), and a server of the same name running from another
// folder is not taken for it (the hold on ours is waited for).
TEST_F(InUseTest, FilesWithoutIdentities)
{
    const FakeFileIndexes noIndex(0);
    const CountedPauses pauses;
    {
        SCOPED_TRACE("an unknown client, its rename reported failed");
        startWith(oldClient, payloadBytes(L"ETDED_A"));
        const RecordedRenames renames(L"ET.exe", 1);
        EXPECT_EQ(install(false).text, L"(no failure)");
        EXPECT_EQ(game.contents(), (Files{{L"ET.exe", payloadBytes(L"ET_B")},
                                          {L"ET.exe.bak", oldClient},
                                          {L"ETDED.exe", payloadBytes(L"ETDED_B")}}));
    }
    const ScratchDir elsewhere{L"kestrune-other-game"};
    writeFile(elsewhere / L"ETDED.exe", programBytes());
    for (const bool ours : {true, false}) {
        SCOPED_TRACE(ours ? "our server running" : "another folder's server running, ours held");
        startWith(payloadBytes(L"ET_A"), programBytes());
        const Files before = game.contents();
        CountedPauses::count = 0;
        Failure failure;
        {
            const RunningImage running(ours ? game / L"ETDED.exe" : elsewhere / L"ETDED.exe");
            std::optional<FileHolder> held;
            if (!ours)
                held.emplace(game / L"ETDED.exe");
            failure = install(false);
        }
        EXPECT_TRUE(failure.inUse) << narrow(failure.text);
        EXPECT_EQ(failure.text, texts::cannotCreateFile(game / L"ETDED.exe",
                                                        systemErrorText(ERROR_SHARING_VIOLATION)));
        if (ours) {
            EXPECT_EQ(CountedPauses::count, 0) << "told at once, as a running program";
        } else {
            EXPECT_GT(CountedPauses::count, 0) << "waited for, as a hold";
        }
        EXPECT_EQ(game.contents(), before);
    }
}

}  // namespace
}  // namespace kestrune::test
