// The folder part of a file's path, as the file chosen in the dialog gives
// the game folder: only a root keeps its backslash.
#include "folder/game_folder.h"
#include "support.h"
#include "unit/folder_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace kestrune::test {
namespace {

TEST_F(GameFolderTest, ExtractFileDirKeepsOnlyARootsBackslash)
{
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"C:\\Jeux\\ET\\ET.exe", L"C:\\Jeux\\ET"},
        {L"C:\\ET.exe", L"C:\\"},
        {L"C:ET.exe", L"C:"},
        {L"ET.exe", L""},
        {L"\\\\serveur\\jeux\\ET.exe", L"\\\\serveur\\jeux"},
        {L"C:\\Jeux\\\\ET.exe", L"C:\\Jeux\\\\"},
        {L"\\ET.exe", L"\\"},
    };
    for (const auto& [file, folder] : cases)
        EXPECT_EQ(ExtractFileDir(file), folder) << narrow(file);
}

}  // namespace
}  // namespace kestrune::test
