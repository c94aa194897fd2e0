// The game found where its installer put it: the registry's 32-bit view
// first, then the Program Files folders; only an absolute folder holding
// ET.exe counts.
#include "files/path.h"
#include "folder/find_game.h"
#include "support.h"
#include "unit/folder_fixture.h"

#include <gtest/gtest.h>

#include <optional>

namespace kestrune::test {
namespace {

// The fixture's SetUp has already removed the installer's key from both registry views, so a row
// with Key::None really starts without one.
TEST_F(FindGameTest, FirstFolderHoldingTheGameInOrder)
{
    // InstalledSlash writes the path with a backslash added, yet its row expects the path without
    // it: findGame() must strip it.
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
    // Here ET.exe is a directory, so a lookup that only checked that the name exists would wrongly
    // accept this folder.
    const ScratchDir withFolder(L"kestrune-dossier-et");
    ASSERT_TRUE(::CreateDirectoryW((withFolder / L"ET.exe").c_str(), nullptr));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // On a 32-bit Windows the key would land in the single view, be found, and break the row's
        // expected Nothing.
        if (c.key == Key::OtherView && !is64BitWindows)
            continue;
        // Declared outside the switch so that the key lives until findGame() has run, and ends
        // with the row.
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

        // A row expecting X86 or Native must also set that flag, or an empty optional is
        // dereferenced here. With both flags set and no key, x86->path() is expected; with
        // Key::Installed as well, installed.path() is.
        const std::wstring expected = c.found == Found::Installed ? installed.path()
                                      : c.found == Found::X86     ? x86->path()
                                      : c.found == Found::Native  ? native->path()
                                                                  : L"";
        // An empty result means that no game was found.
        EXPECT_EQ(narrow(findGame()), narrow(expected));
    }
}

// An installer's InstallPath that is not absolute is read from the current
// folder: each spelling here reaches the game from the folder it is tried
// in, yet only the absolute ones are offered.
TEST_F(FindGameTest, OnlyAnAbsoluteInstallPathIsFound)
{
    const std::wstring& folder = installed.path();
    const std::wstring parent(folderOf(folder));
    const std::wstring name(fileNameOf(folder));
    const std::wstring drive = folder.substr(0, 2);
    struct Case {
        std::wstring installPath;
        std::wstring currentFolder;
        bool found;
    };
    const Case cases[] = {
        {L".", folder, false},
        {name, parent, false},
        {L"..\\" + name, folder, false},
        {folder.substr(2), parent, false},  // rooted: the current drive's
        {drive + name, parent, false},  // the drive's current folder
        {folder, parent, true},
        {L"\\\\?\\" + folder, parent, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.installPath));
        const GameInstallerKey key(c.installPath);
        const CurrentFolder current(c.currentFolder);
        const DWORD attributes = ::GetFileAttributesW((c.installPath + L"\\ET.exe").c_str());
        ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << "this spelling does not reach the game";
        EXPECT_EQ(narrow(findGame()), c.found ? narrow(c.installPath) : "");
    }
}

}  // namespace
}  // namespace kestrune::test
