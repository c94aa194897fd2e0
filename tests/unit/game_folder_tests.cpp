#include "error.h"
#include "files/path.h"
#include "folder/first_start.h"
#include "folder/game_folder.h"
#include "folder/settings_key.h"
#include "support.h"
#include "texts.h"
#include "unit/fake_prompts.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

namespace kestrune::test {
namespace {

class GameFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        deleteSettings();
        GameFolder.clear();
    }
    void TearDown() override { deleteSettings(); }
};

// Reading the setting writes nothing: only the window's start makes the key.
TEST_F(GameFolderTest, LoadingCreatesNothingTheWindowsStartCreatesTheKey)
{
    ASSERT_FALSE(settingsKeyExists());
    loadGameFolder();
    EXPECT_TRUE(GameFolder.empty());
    EXPECT_FALSE(settingsKeyExists());

    ensureSettingsKey();
    ASSERT_TRUE(settingsKeyExists());
    unique_hkey key;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, key.put()), ERROR_SUCCESS);
    DWORD values = 99;
    DWORD subkeys = 99;
    ASSERT_EQ(::RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                                 &values, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(values, 0u);
    EXPECT_EQ(subkeys, 0u);
}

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

TEST_F(GameFolderTest, LoadTakesStringsAsStored)
{
    struct Case {
        DWORD type;
        std::wstring data;  // written with its size, embedded NULs included
        std::wstring expected;
    };
    const Case cases[] = {
        {REG_SZ, std::wstring(L"", 1), L""},
        {REG_SZ, L"", L""},  // zero bytes: present but empty
        {REG_SZ, std::wstring(L"C:\\ET\0D:\\Autre\0", 15), L"C:\\ET"},
        {REG_SZ, L"C:\\Sans fin", L"C:\\Sans fin"},  // no terminating NUL stored
        {REG_EXPAND_SZ, std::wstring(L"%ProgramFiles%\\ET", 18), L"%ProgramFiles%\\ET"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.data));
        setRawGameFolderValue(c.type, c.data.data(), static_cast<DWORD>(c.data.size() * sizeof(wchar_t)));
        GameFolder = L"stale";
        loadGameFolder();
        EXPECT_EQ(GameFolder, c.expected);
    }
}

TEST_F(GameFolderTest, LoadRejectsOtherValueTypes)
{
    const DWORD number = 42;
    const unsigned char binary[] = {'C', 0, ':', 0, 0, 0};
    setRawGameFolderValue(REG_DWORD, &number, sizeof number);
    EXPECT_EQ(failureOf(loadGameFolder), L"Type de données incorrect pour 'et_pos'");
    EXPECT_TRUE(GameFolder.empty());

    setRawGameFolderValue(REG_BINARY, binary, sizeof binary);
    EXPECT_EQ(failureOf(loadGameFolder), L"Type de données incorrect pour 'et_pos'");
    EXPECT_TRUE(GameFolder.empty());
}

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

TEST_F(GameFolderTest, ConfigurationShowsTheHintThenStoresTheChosenFolder)
{
    FakePrompts prompts;
    prompts.answers = {L"C:\\Jeux\\Wolfenstein - Enemy Territory\\ET.exe", L"D:\\importe quoi.txt"};

    configureGameFolder(prompts);
    EXPECT_EQ(prompts.messages, std::vector<std::wstring>{texts::kChooseGameExe});
    EXPECT_EQ(GameFolder, L"C:\\Jeux\\Wolfenstein - Enemy Territory");

    // Any file will do; only its folder is kept, a root with its backslash.
    configureGameFolder(prompts);
    EXPECT_EQ(GameFolder, L"D:\\");
    GameFolder.clear();
    loadGameFolder();
    EXPECT_EQ(GameFolder, L"D:\\");
}

TEST_F(GameFolderTest, CancelledConfigurationChangesNothing)
{
    storeGameFolder(L"C:\\Avant");
    GameFolder = L"C:\\Avant";
    FakePrompts prompts;  // no answer: the dialog is cancelled

    configureGameFolder(prompts);
    EXPECT_EQ(prompts.dialogs, 1);
    EXPECT_EQ(GameFolder, L"C:\\Avant");
    GameFolder.clear();
    loadGameFolder();
    EXPECT_EQ(GameFolder, L"C:\\Avant");
}

TEST_F(GameFolderTest, FailedRegistryWriteKeepsTheFolderInMemory)
{
    // A volatile parent refuses the non-volatile settings key: a real
    // registry failure, as an access-denied key would give.
    unique_hkey parent;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\zorvak", 0, nullptr,
                                REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, parent.put(), nullptr),
              ERROR_SUCCESS);
    GameFolder = L"C:\\Avant";
    FakePrompts prompts;
    prompts.answers = {L"C:\\Après\\ET.exe"};

    try {
        configureGameFolder(prompts);
        FAIL() << "the registry write should have failed";
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), L"Echec à la définition des données pour 'et_pos'");
    }
    EXPECT_EQ(GameFolder, L"C:\\Avant");
}

}  // namespace
}  // namespace kestrune::test
