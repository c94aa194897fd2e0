#include "program.h"

#include "command_line/command_line.h"
#include "command_line/run_command_line.h"
#include "error.h"
#include "exit_code.h"
#include "folder/game_folder.h"
#include "process/internal_failure.h"
#include "process/system_library.h"
#include "process/unattended.h"
#include "window/application.h"
#include "window/Unit1.h"

#include <cstdlib>

namespace kestrune {

int runProgram(HINSTANCE instance)
{
    loadDllsFromSystem32Only();
    endInternalFailuresQuietly();

    // Split by the C runtime with Windows' own rules; no SHELL32 at start.
    CommandLine command =
        parseCommandLine({__wargv + 1, static_cast<size_t>(__argc > 1 ? __argc - 1 : 0)});
    // Where nobody can see a box (a task run whether the user is logged on
    // or not, a service), every run is silent: one would wait for ever. The
    // window itself then has nothing to do and says what a script must give.
    if (nobodyCanAnswer())
        command.silent = true;
    if (command.silent)
        // Not even the application's window: only a hidden one, on a thread of
        // its own while the switch runs, for the session's end.
        return static_cast<int>(runSilently(command));
    TApplication application(instance);
    if (command.mode != CommandLine::Mode::Window)
        return static_cast<int>(runCommandLine(command, application));

    try {
        TForm1 Form1(application);
        application.run(Form1.handle());
    } catch (const Error& error) {
        // Only the window's own creation can fail this far out.
        application.showError(error.message());
        return static_cast<int>(exit_code::kFailure);
    }
    // The setting in memory lives as long as the window's run: cleared once
    // the window is gone, before the program ends.
    GameFolder.clear();
    return 0;
}

}  // namespace kestrune
