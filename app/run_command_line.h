// "kestrune.exe /A" or "/B": the installation without the main window.
#pragma once

#include "command_line.h"

namespace kestrune {

class TApplication;

// The same boxes as the version buttons, then the exit code: 0 when the
// version was installed, the elevated copy's code when one ran, 1 otherwise.
int runCommandLine(const CommandLine& command, TApplication& application);

}  // namespace kestrune
