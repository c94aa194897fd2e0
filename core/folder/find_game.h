// The game where its own installer put it: what server browsers and the
// game's engines look up too, so that a first start need not ask for it.
#pragma once

#include <string>

namespace kestrune {

// The first of these folders that is absolute (files/path.h) and holds a
// file named ET.exe, as a folder chosen in the dialog is stored (no trailing
// backslash but a root's): the InstallPath of
// HKLM\SOFTWARE\Activision\Wolfenstein - Enemy Territory in the registry's
// 32-bit view (where the game's 32-bit installer writes it), then
// "Wolfenstein - Enemy Territory" under the 32-bit Program Files folder, then
// under the native one. Empty when none does. Reads only.
std::wstring findGame();

}  // namespace kestrune
