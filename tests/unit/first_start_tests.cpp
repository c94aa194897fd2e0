// The first start: "Configurer" shows its hint and stores the folder of the
// file chosen (a cancelled dialog or a failed store changes nothing), its
// dialog opening in the stored folder, else the found one; a version asked
// for with no folder (or a stored one that is not absolute) offers the game
// found where its installer put it, Yes storing it and installing there,
// while No, nothing found or a failed store ask for the file and install
// nothing; on the command line, the file chosen gives the folder to install
// into.
#include "error.h"
#include "folder/first_start.h"
#include "folder/game_folder.h"
#include "support.h"
#include "texts.h"
#include "unit/fake_prompts.h"
#include "unit/folder_fixture.h"
#include "unit/switch_fixture.h"

#include <gtest/gtest.h>

#include <optional>

namespace kestrune::test {
namespace {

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

TEST_F(FindGameTest, YesStoresTheFolderThenInstallsThere)
{
    const GameInstallerKey key(installed.path());
    FakePrompts prompts;
    prompts.yes = true;

    EXPECT_TRUE(firstStartThenInstall(true, prompts));
    EXPECT_EQ(prompts.questions, std::vector<std::wstring>{L"Le jeu a été trouvé dans « " +
                                                            installed.path() +
                                                            L" ». Utiliser ce dossier ?"});
    EXPECT_EQ(GameFolder, installed.path());
    EXPECT_EQ(storedGameFolderValue(), installed.path());
    EXPECT_EQ(readFile(installed / L"ET.exe"), payloadBytes(L"ET_A"));
    EXPECT_EQ(readFile(installed / L"ETDED.exe"), payloadBytes(L"ETDED_A"));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].rfind(texts::kInstalledA, 0), 0u);
    EXPECT_EQ(prompts.dialogs, 0);
}

TEST_F(FindGameTest, NoOrNothingFoundAsksForTheFileAsBefore)
{
    for (const bool found : {true, false}) {
        SCOPED_TRACE(found ? "found, No" : "nothing found");
        std::optional<GameInstallerKey> key;
        if (found)
            key.emplace(installed.path());
        FakePrompts prompts;

        EXPECT_FALSE(firstStartThenInstall(false, prompts));
        EXPECT_EQ(prompts.questions.size(), found ? 1u : 0u);
        EXPECT_EQ(prompts.messages,
                  (std::vector<std::wstring>{texts::kNotConfigured, texts::kChooseGameExe}));
        EXPECT_EQ(prompts.dialogs, 1);
        EXPECT_TRUE(GameFolder.empty());
        EXPECT_FALSE(storedGameFolderValue());
        EXPECT_EQ(installed.entries(), std::vector<std::wstring>{L"ET.exe"});
    }
}

// "Configurer" opens its dialog in the stored folder, else in the found one.
TEST_F(FindGameTest, DialogStartsInTheStoredFolderElseTheFoundOne)
{
    const auto startFolder = [] {
        FakePrompts prompts;
        configureGameFolder(prompts);
        return prompts.startFolders.size() == 1 ? prompts.startFolders[0] : L"(no dialog)";
    };
    EXPECT_EQ(startFolder(), L"");
    const GameInstallerKey key(installed.path());
    EXPECT_EQ(startFolder(), installed.path());
    storeGameFolder(empty.path());
    GameFolder = empty.path();
    EXPECT_EQ(startFolder(), empty.path());
}

// Yes stores the folder as "Configurer" does, with the same failure.
TEST_F(FindGameTest, FailedStoreOfTheFoundFolderInstallsNothing)
{
    const GameInstallerKey key(installed.path());
    // A volatile parent refuses the non-volatile settings key.
    unique_hkey parent;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\zorvak", 0, nullptr,
                                REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, parent.put(), nullptr),
              ERROR_SUCCESS);
    FakePrompts prompts;
    prompts.yes = true;

    EXPECT_EQ(failureOf([&] { firstStartThenInstall(true, prompts); }),
              L"Echec à la définition des données pour 'et_pos'");
    EXPECT_TRUE(GameFolder.empty());
    EXPECT_EQ(installed.entries(), std::vector<std::wstring>{L"ET.exe"});
}

// "." names whatever the current folder is: here one that holds ET.exe.
TEST_F(FindGameTest, StoredFolderThatIsNotAbsoluteStartsTheConversation)
{
    storeGameFolder(L".");
    const CurrentFolder current(installed.path());
    loadGameFolder();
    FakePrompts prompts;

    EXPECT_FALSE(firstStartThenInstall(false, prompts));
    EXPECT_EQ(prompts.messages,
              (std::vector<std::wstring>{texts::kNotConfigured, texts::kChooseGameExe}));
    EXPECT_EQ(prompts.dialogs, 1);
    EXPECT_EQ(installed.entries(), std::vector<std::wstring>{L"ET.exe"});
    EXPECT_EQ(storedGameFolderValue(), L".");
}

// The command line's conversation is the window's, but it ends with the
// folder found or chosen; only a cancelled dialog leaves none.
TEST_F(FindGameTest, CommandLineKeepsTheFolderFoundOrChosen)
{
    struct Case {
        const char* name;
        bool found;
        bool yes;
        std::optional<std::wstring> chosen;  // nullopt: the dialog cancelled
        std::wstring folder;
    };
    const Case cases[] = {
        {"found, Yes", true, true, std::nullopt, installed.path()},
        {"found, No, a file chosen", true, false, empty / L"ET.exe", empty.path()},
        {"nothing found, a file chosen", false, false, empty / L"ET.exe", empty.path()},
        {"nothing found, cancelled", false, false, std::nullopt, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deleteSettings();
        GameFolder.clear();
        std::optional<GameInstallerKey> key;
        if (c.found)
            key.emplace(installed.path());
        FakePrompts prompts;
        prompts.yes = c.yes;
        prompts.answers = {c.chosen};

        EXPECT_EQ(haveOrChooseGameFolder(prompts), !c.folder.empty());
        EXPECT_EQ(prompts.questions.size(), c.found ? 1u : 0u);
        EXPECT_EQ(prompts.dialogs, c.found && c.yes ? 0 : 1);
        EXPECT_EQ(GameFolder, c.folder);
        EXPECT_EQ(storedGameFolderValue().value_or(L""), c.folder);
    }
}

TEST_F(InstallTest, WithoutAFolderAsksForOneAndInstallsNothing)
{
    GameFolder.clear();
    // Cancelled, then confirmed: neither installs anything.
    prompts.answers = {std::nullopt, game / L"ET.exe"};
    for (const wchar_t* expectedFolder : {L"", game.path().c_str()}) {
        prompts.messages.clear();
        firstStartThenInstall(false, prompts);
        EXPECT_EQ(prompts.messages,
                  (std::vector<std::wstring>{texts::kNotConfigured, texts::kChooseGameExe}));
        EXPECT_EQ(GameFolder, expectedFolder);
        EXPECT_EQ(readFile(game / L"ET.exe"), oldClient);
        EXPECT_EQ(readFile(game / L"ETDED.exe"), oldServer);
    }
    EXPECT_EQ(prompts.dialogs, 2);
}

}  // namespace
}  // namespace kestrune::test
