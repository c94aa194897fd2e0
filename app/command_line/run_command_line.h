// "kestrune.exe /A", "/B" or "/V" (with or without "/S"), "/?" and a command
// line that is none of them: everything but the window.
#pragma once

#include "command_line/command_line.h"

#include <windows.h>

namespace kestrune {

class Boxes;
class Prompts;
class TApplication;

// With the application's boxes and the file dialog, owned by the
// application's window since there is no main window.
DWORD runCommandLine(const CommandLine& command, TApplication& application);

// "/S": nothing shown, the texts on the standard output and error.
DWORD runSilently(const CommandLine& command);

// The run itself, told by `boxes` and asking through `prompts`; the exit
// code (exit_code.h).
DWORD runCommandLine(const CommandLine& command, Boxes& boxes, Prompts& prompts);

}  // namespace kestrune
