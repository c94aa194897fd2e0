// The game found where its installer put it: the registry's 32-bit view
// first, then the Program Files folders; only a folder holding ET.exe counts.
#include "folder/find_game.h"
#include "folder/first_start.h"
#include "folder/game_folder.h"
#include "support.h"
#include "switch/install.h"
#include "texts.h"
#include "unit/fake_prompts.h"

#include <gtest/gtest.h>

#include <optional>

namespace kestrune::test {
namespace {

class FindGameTest : public ::testing::Test {
protected:
    ScratchDir installed{L"kestrune-installe"};  // where the installer's key points
    ScratchDir empty{L"kestrune-sans-jeu"};      // a folder without ET.exe

    void SetUp() override
    {
        deleteSettings();
        GameFolder.clear();
        GameInstallerKey::remove(KEY_WOW64_32KEY);
        GameInstallerKey::remove(KEY_WOW64_64KEY);
        writeFile(installed / L"ET.exe", filler(100, 0xE7));
    }
    void TearDown() override
    {
        deleteSettings();
        GameFolder.clear();
    }
};

TEST_F(FindGameTest, FirstFolderHoldingTheGameInOrder)
{
    enum class Key { None, Installed, InstalledSlash, Empty, EtIsAFolder, OtherView };
    enum class Found { Nothing, Installed, X86, Native };
    struct Case {
        const char* name;
        Key key;
        bool x86;
        bool native;
        Found found;
    };
    const Case cases[] = {
        {"nothing anywhere", Key::None, false, false, Found::Nothing},
        {"the installer's key", Key::Installed, false, false, Found::Installed},
        {"the key with a trailing backslash", Key::InstalledSlash, false, false, Found::Installed},
        {"the key, in the 64-bit view only", Key::OtherView, false, false, Found::Nothing},
        {"the key, its folder without ET.exe", Key::Empty, false, false, Found::Nothing},
        {"the key, ET.exe a folder", Key::EtIsAFolder, false, false, Found::Nothing},
        {"32-bit Program Files", Key::None, true, false, Found::X86},
        {"native Program Files", Key::None, false, true, Found::Native},
        {"both Program Files: the 32-bit one", Key::None, true, true, Found::X86},
        {"the key wins over a folder", Key::Installed, true, true, Found::Installed},
        {"a key without the game: the folders", Key::Empty, false, true, Found::Native},
    };
    // A 32-bit Windows has one Program Files folder and one registry view:
    // there the two folders' cases are the same, and the other view's is none.
    const bool is64BitWindows = programFilesFolder(true) != programFilesFolder(false);
    const ScratchDir withFolder(L"kestrune-dossier-et");
    ASSERT_TRUE(::CreateDirectoryW((withFolder / L"ET.exe").c_str(), nullptr));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.key == Key::OtherView && !is64BitWindows)
            continue;
        std::optional<GameInstallerKey> key;
        switch (c.key) {
        case Key::None: break;
        case Key::Installed: key.emplace(installed.path()); break;
        case Key::InstalledSlash: key.emplace(installed.path() + L"\\"); break;
        case Key::Empty: key.emplace(empty.path()); break;
        case Key::EtIsAFolder: key.emplace(withFolder.path()); break;
        case Key::OtherView: key.emplace(installed.path(), KEY_WOW64_64KEY); break;
        }
        std::optional<GameInProgramFiles> x86;
        std::optional<GameInProgramFiles> native;
        if (c.x86)
            x86.emplace(true);
        if (c.native)
            native.emplace(false);

        const std::wstring expected = c.found == Found::Installed ? installed.path()
                                      : c.found == Found::X86     ? x86->path()
                                      : c.found == Found::Native  ? native->path()
                                                                  : L"";
        EXPECT_EQ(narrow(findGame()), narrow(expected));
    }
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

}  // namespace
}  // namespace kestrune::test
