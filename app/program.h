// The program from its start to its exit code, apart from the entry itself:
// kestrune.exe runs it, and so does a test program that changes a seam
// first.
#pragma once

#include <windows.h>

namespace kestrune {

// The window, or the command line's run (the process's own arguments): the
// exit code.
int runProgram(HINSTANCE instance);

}  // namespace kestrune
