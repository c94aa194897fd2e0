// A path's spellings: its file name and its folder, whichever separator it
// uses; the folder part of a file's path, as the file chosen in the dialog
// gives the game folder, where only a root keeps its backslash; and whether a
// path names a place whatever the current folder and drive.
#include "files/path.h"
#include "support.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>

namespace kestrune::test {
namespace {

// Joined again, the folder and the file name give the path back.
TEST(PathTest, FileNameAndFolderSplitAtTheLastSeparator)
{
    const std::tuple<std::wstring, std::wstring, std::wstring> cases[] = {
        {L"C:\\Jeux\\ET\\ET.exe", L"C:\\Jeux\\ET\\", L"ET.exe"},
        {L"C:/Jeux/ET.exe", L"C:/Jeux/", L"ET.exe"},
        {L"\\\\serveur\\jeux/ET\\ETDED.exe", L"\\\\serveur\\jeux/ET\\", L"ETDED.exe"},
        {L"ET.exe", L"", L"ET.exe"},
        {L"C:\\Jeux\\", L"C:\\Jeux\\", L""},
        {L"", L"", L""},
    };
    for (const auto& [path, folder, name] : cases) {
        EXPECT_EQ(folderOf(path), folder) << narrow(path);
        EXPECT_EQ(fileNameOf(path), name) << narrow(path);
        EXPECT_EQ(std::wstring(folderOf(path)) + std::wstring(fileNameOf(path)), path);
    }
}

TEST(PathTest, ExtractFileDirKeepsOnlyARootsBackslash)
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

// Absolute: what Windows reads without the current folder or drive.
TEST(PathTest, AbsoluteIsADrivesPathAShareOrAPrefixedPath)
{
    const std::pair<std::wstring, bool> cases[] = {
        {L"C:\\Jeux\\ET", true},
        {L"c:/Jeux", true},
        {L"C:\\", true},
        {L"\\\\serveur\\partage\\jeu", true},
        {L"\\\\serveur\\partage", true},
        {L"//serveur/partage", true},
        {L"\\\\?\\C:\\Jeux", true},
        {L"\\\\?\\UNC\\serveur\\partage", true},
        {L"\\\\.\\C:\\Jeux", true},
        {L"", false},
        {L".", false},
        {L"..\\Jeux", false},
        {L"g\\rg", false},
        {L"ET.exe", false},
        {L"\\Jeux", false},  // the current drive's
        {L"/Jeux", false},
        {L"C:Jeux", false},  // in C:'s current folder
        {L"C:", false},
        {L"1:\\Jeux", false},  // no drive letter
        {L"\\\\serveur", false},  // a server, no share
        {L"\\\\serveur\\", false},
        {L"\\\\\\partage", false},  // a share, no server
        {L"\\\\serveur\\\\partage", false},
    };
    for (const auto& [path, absolute] : cases)
        EXPECT_EQ(isAbsolutePath(path), absolute) << narrow(path);
}

}  // namespace
}  // namespace kestrune::test
