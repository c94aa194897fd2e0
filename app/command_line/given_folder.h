// The folder a command line names ("kestrune.exe /A "D:\Jeux\ET""), taken
// only when it is the game's: a typo, an empty folder or a drive root would
// otherwise get two stray executables and a success line. The stored folder
// is not checked here: it was chosen through ET.exe or found with it.
#pragma once

#include <string>

namespace kestrune {

// The folder as the program uses it: absolute as Windows reads it ("/" and
// "." and ".." resolved), with no trailing backslash but a drive root's.
// The path of an existing file ET.exe or ETDED.exe (any case) gives its
// folder, as the configuration's dialog does. Throws an Error naming that
// folder when it holds neither file, or does not exist.
std::wstring givenGameFolder(const std::wstring& argument);

}  // namespace kestrune
