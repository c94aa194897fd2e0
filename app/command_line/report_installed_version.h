// "kestrune.exe /V": which version the game folder holds, for a launcher or
// a script to decide whether to switch. Reads the two files, writes nothing.
#pragma once

#include <windows.h>

namespace kestrune {

class Boxes;

// Tells which version GameFolder holds, by the same comparison as the
// window's "(installée)" mark: a sentence in a box, or, silent, the one word
// "A", "B" or "aucune" on the standard output. An empty GameFolder is "not
// configured", told as an error when silent. The exit code: success for A
// or B, failure for neither, not configured.
DWORD reportInstalledVersion(Boxes& boxes, bool silent);

}  // namespace kestrune
