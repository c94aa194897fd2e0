// kestrune: puts the old (A) or the new (B) release of the game's client and
// dedicated server into the game folder with one click, or from a shortcut
// with "kestrune.exe /A" or "/B".
#include "Unit1.h"
#include "application.h"
#include "command_line.h"
#include "dll_search.h"
#include "error.h"
#include "game_folder.h"
#include "run_command_line.h"
#include "texts.h"

#include <windows.h>

#include <cstdlib>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    using namespace kestrune;
    loadDllsFromSystem32Only();

    // Split by the C runtime with Windows' own rules; no SHELL32 at start.
    const CommandLine command =
        parseCommandLine({__wargv + 1, static_cast<size_t>(__argc > 1 ? __argc - 1 : 0)});
    TApplication application(instance);
    switch (command.mode) {
    case CommandLine::Mode::Invalid:
        application.showError(texts::kBadCommandLine);
        return 2;
    case CommandLine::Mode::Usage:
        // Answers the question and nothing else: no registry, no files.
        application.showMessage(texts::kCommandLineUsage);
        return 0;
    case CommandLine::Mode::Install:
        return runCommandLine(command, application);
    case CommandLine::Mode::Window:
        break;
    }

    try {
        TForm1 Form1(application);
        application.run(Form1.handle());
    } catch (const Error& error) {
        // Only the window's own creation can fail this far out.
        application.showError(error.message());
        return 1;
    }
    GameFolder.clear();
    return 0;
}
