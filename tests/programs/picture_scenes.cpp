// The guide's pictures: shows the player's window, or one box a player can
// meet, and holds it while scripts/pictures.sh takes its picture from the X
// server:
//   picture_scenes SCENE READY DONE
// Once the scene's window is shown and answers, its rectangle on the screen
// ("left top width height") is written to the file READY; the scene ends
// once the file DONE exists, or after the bound of a step. Each scene lays
// its game folder out where the game's installer puts it, stores it as a
// player's earlier run would (HKCU\Software\zorvak\kestrune, et_pos), and
// drives the kestrune.exe built beside it through the end-to-end tests'
// driver, started as a player's programs run under UAC.
#include "end_to_end/gui_driver.h"
#include "end_to_end/protected_folder.h"
#include "folder/game_folder.h"
#include "support.h"
#include "texts.h"

#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune::test {
namespace {

std::wstring readyFile;
std::wstring doneFile;

std::wstring kestruneExe() { return moduleDir() + L"\\..\\app\\kestrune.exe"; }
// kestrune itself, with the server and the new client taken between the
// switch's two renames (tests/programs/mixed_pair_probe.cpp).
std::wstring mixedPairProbe() { return moduleDir() + L"\\mixed_pair\\kestrune.exe"; }

const Start kAsPlayer{L"", true};

// Says where the window is, then waits until its picture is taken.
void holdForPicture(HWND window)
{
    DWORD_PTR answer = 0;
    if (!::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, bounds::kStepMs, &answer))
        throw std::runtime_error("the window does not answer");
    RECT rect{};
    if (!::GetWindowRect(window, &rect))
        throw std::runtime_error("the window has no rectangle");
    const std::string line = std::to_string(rect.left) + " " + std::to_string(rect.top) + " " +
                             std::to_string(rect.right - rect.left) + " " +
                             std::to_string(rect.bottom - rect.top) + "\n";
    // Written whole, then renamed: the script never reads half a line.
    const std::wstring partial = readyFile + L".partial";
    writeFile(partial, std::vector<std::byte>(reinterpret_cast<const std::byte*>(line.data()),
                                              reinterpret_cast<const std::byte*>(line.data()) +
                                                  line.size()));
    if (!::MoveFileExW(partial.c_str(), readyFile.c_str(), MOVEFILE_REPLACE_EXISTING))
        throw std::runtime_error("cannot write " + narrow(readyFile));
    if (!eventually([] { return ::GetFileAttributesW(doneFile.c_str()) != INVALID_FILE_ATTRIBUTES; }))
        throw std::runtime_error("the picture was not taken");
}

// The game as its installer leaves it, in the 32-bit Program Files, with
// this client and server; stored as the game folder unless told not to.
struct Game {
    GameInProgramFiles folder{true};
    Game(const std::vector<std::byte>& client, const std::vector<std::byte>& server,
         bool stored = true)
    {
        writeFile(folder.path() + L"\\ET.exe", client);
        writeFile(folder.path() + L"\\ETDED.exe", server);
        if (stored)
            storeGameFolder(folder.path());
    }
    std::wstring operator/(const wchar_t* name) const { return folder.path() + L"\\" + name; }
};

Game versionA() { return Game(payloadBytes(L"ET_A"), payloadBytes(L"ETDED_A")); }

// A window or a box for each scene.
void window()
{
    RunningProgram program(kestruneExe(), kAsPlayer);
    holdForPicture(program.mainWindow());
}

void windowWithVersionAInstalled()
{
    const Game game = versionA();
    RunningProgram program(kestruneExe(), kAsPlayer);
    program.button(texts::kButtonVersionAInstalled);
    holdForPicture(program.mainWindow());
}

void clickedBox(const std::wstring& exe = kestruneExe())
{
    RunningProgram program(exe, kAsPlayer);
    program.click(texts::kButtonVersionB);
    holdForPicture(program.messageBox());
}

void foundGame()
{
    const Game game(filler(3000, 0xC1), filler(5000, 0x5E), false);
    clickedBox();
}

void notConfigured() { clickedBox(); }

// A modified client beside version A's server: the client alone is kept.
void keptFile()
{
    const Game game(filler(3000, 0xC1), payloadBytes(L"ETDED_A"));
    clickedBox();
}

// The game running: its executable's image held as Windows holds it.
void gameRunning()
{
    const Game game(programBytes(), payloadBytes(L"ETDED_A"));
    const RunningImage running(game / L"ET.exe");
    clickedBox();
}

void administratorOffer()
{
    const Game game = versionA();
    const ProtectedFolder protection(game.folder.path());
    if (!protection.refusesWrites())
        throw std::runtime_error("cannot make the folder refuse writes (needs root for a bind mount)");
    clickedBox();
}

void mixedPair()
{
    const Game game = versionA();
    endCopiesOf(mixedPairProbe());
    clickedBox(mixedPairProbe());
}

struct Scene {
    std::wstring_view name;
    void (*show)();
};
const Scene kScenes[] = {
    {L"window", window},
    {L"window-installed", windowWithVersionAInstalled},
    {L"found-game", foundGame},
    {L"not-configured", notConfigured},
    {L"kept-file", keptFile},
    {L"game-running", gameRunning},
    {L"administrator", administratorOffer},
    {L"mixed-pair", mixedPair},
};

}  // namespace
}  // namespace kestrune::test

int wmain(int argc, wchar_t** argv)
{
    using namespace kestrune::test;
    const Scene* scene = nullptr;
    for (const Scene& each : kScenes)
        if (argc == 4 && each.name == argv[1])
            scene = &each;
    if (!scene) {
        std::fprintf(stderr, "usage: picture_scenes SCENE READY DONE; the scenes:");
        for (const Scene& each : kScenes)
            std::fprintf(stderr, " %s", narrow(std::wstring(each.name)).c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    readyFile = argv[2];
    doneFile = argv[3];
    try {
        // As on a machine without the game's installer and before any run,
        // the pointer away from every window (no tool tip, no hovered button).
        endCopiesOf(kestruneExe());
        deleteSettings();
        GameInstallerKey::remove(KEY_WOW64_32KEY);
        GameInstallerKey::remove(KEY_WOW64_64KEY);
        ::SetCursorPos(::GetSystemMetrics(SM_CXSCREEN) - 1, ::GetSystemMetrics(SM_CYSCREEN) - 1);
        scene->show();
        deleteSettings();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s: %s\n", narrow(std::wstring(scene->name)).c_str(), failure.what());
        return 1;
    }
    return 0;
}
