// The stored game folder: a plain string in the current user's settings
// key, read back as it was stored, and read with a read-only open, so that
// a key the player may read but not write still gives it; a folder that is
// not absolute reads as none.
#include "folder/game_folder.h"
#include "settings/settings_key.h"
#include "support.h"
#include "unit/folder_fixture.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

namespace kestrune::test {
namespace {

// A key the player may read but not write (set so by an administrator, or
// by another account's program) still gives its folder.
TEST_F(GameFolderTest, ReadOnlyKeyStillGivesItsFolder)
{
    storeGameFolder(L"D:\\Jeux\\ET");
    // The owner may always set the rights: they are given back at the end,
    // whatever happens, or the key could not be deleted.
    const auto setAccess = [](const wchar_t* descriptor) {
        PSECURITY_DESCRIPTOR security = nullptr;
        if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                                   &security, nullptr))
            return false;
        unique_hkey key;
        const bool set =
            ::RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, WRITE_DAC, key.put()) == ERROR_SUCCESS &&
            ::RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, security) == ERROR_SUCCESS;
        ::LocalFree(security);
        return set;
    };
    struct FullAccessAgain {
        decltype(setAccess)& set;
        ~FullAccessAgain() { set(L"D:P(A;;KA;;;WD)"); }
    } fullAccessAgain{setAccess};
    ASSERT_TRUE(setAccess(L"D:P(A;;KR;;;WD)"));  // reading only, for everyone
    unique_hkey writable;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_SET_VALUE, writable.put()),
              ERROR_ACCESS_DENIED)
        << "the system let the key be written: this case would show nothing";

    loadGameFolder();
    EXPECT_EQ(GameFolder, L"D:\\Jeux\\ET");
}

TEST_F(GameFolderTest, StoredFolderRoundTripsAsPlainString)
{
    for (const std::wstring folder : {L"C:\\Program Files\\Wolfenstein - Enemy Territory", L"C:\\",
                                      L"D:\\Jeux vidéo\\ET", L"E:\\Игры\\ΕΤ 日本"}) {
        SCOPED_TRACE(narrow(folder));
        storeGameFolder(folder);

        unique_hkey key;
        ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, key.put()),
                  ERROR_SUCCESS);
        DWORD type = 0;
        DWORD bytes = 0;
        ASSERT_EQ(::RegQueryValueExW(key.get(), kGameFolderValue, nullptr, &type, nullptr, &bytes),
                  ERROR_SUCCESS);
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(bytes, (folder.size() + 1) * sizeof(wchar_t));

        GameFolder.clear();
        loadGameFolder();
        EXPECT_EQ(GameFolder, folder);
    }
}

// An absolute folder is taken as stored, unchecked; any other would be read
// from whatever the current folder is, and the program is not configured.
TEST_F(GameFolderTest, StoredFolderThatIsNotAbsoluteIsNone)
{
    const std::pair<std::wstring, bool> cases[] = {
        {L".", false},
        {L"g\\rg", false},
        {L"..\\Jeux", false},
        {L"\\jeu", false},  // rooted, on the current drive
        {L"C:jeu", false},  // in C:'s current folder
        {L"C:", false},
        {L"\\\\serveur", false},  // a server, no share
        {L"C:\\jeu", true},
        {L"D:/Jeux/ET", true},
        {L"\\\\serveur\\partage\\jeu", true},
        {L"\\\\?\\C:\\jeu", true},
        {L"\\\\?\\UNC\\serveur\\partage\\jeu", true},
        {L"C:\\jeu qui n'existe pas", true},
    };
    for (const auto& [stored, kept] : cases) {
        SCOPED_TRACE(narrow(stored));
        storeGameFolder(stored);
        GameFolder = L"C:\\Avant";  // what an earlier load gave
        loadGameFolder();
        EXPECT_EQ(GameFolder, kept ? stored : L"");
        EXPECT_EQ(storedGameFolderValue(), stored) << "the stored value was changed";
    }
}

}  // namespace
}  // namespace kestrune::test
