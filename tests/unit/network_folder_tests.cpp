// The folders where the offer to retry as administrator cannot help.
#include "administrator/network_folder.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cwctype>

namespace kestrune::test {
namespace {

// N: is a mapped network drive, every other letter a local disk.
UINT WINAPI driveNIsRemote(LPCWSTR root)
{
    return std::towupper(root[0]) == L'N' ? DRIVE_REMOTE : DRIVE_FIXED;
}

TEST(NetworkFolderTest, SharesAndMappedDrivesAreOnTheNetwork)
{
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"\\\\serveur\\jeux\\ET", true},
        {L"//serveur/jeux/ET", true},
        {L"\\\\?\\UNC\\serveur\\jeux\\ET", true},
        {L"\\\\?\\unc\\serveur\\jeux", true},
        {L"N:\\Jeux\\ET", true},
        {L"n:\\", true},
        {L"\\\\?\\N:\\Jeux\\ET", true},
        {L"C:\\Program Files\\Wolfenstein - Enemy Territory", false},
        {L"C:\\", false},
        {L"\\\\?\\C:\\Jeux\\ET", false},
        {L"\\\\.\\C:\\Jeux\\ET", false},
        {L"D:\\UNC\\ET", false},
        {L"", false},
    };
    seams::driveType = driveNIsRemote;
    for (const auto& [folder, onNetwork] : cases)
        EXPECT_EQ(isNetworkFolder(folder), onNetwork) << narrow(folder);
    seams::driveType = ::GetDriveTypeW;
}

TEST(NetworkFolderTest, TheSystemsLocalDiskIsNot)
{
    EXPECT_FALSE(isNetworkFolder(L"C:\\windows"));
}

}  // namespace
}  // namespace kestrune::test
