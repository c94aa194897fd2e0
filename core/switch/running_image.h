// Whether a file is the executable of a running program: the game or its
// server started from the game folder. Windows maps such a file rather than
// holding it open, and refuses to replace it for as long as the program
// runs, so there is no use waiting for it, nor asking for an administrator.
#pragma once

#include <string>

namespace kestrune {

// True when a process this user may see runs from the file at path: the
// same full path in any spelling, or the same file by its identity where
// the volume gives one. Lists every process: only worth it once the file
// has refused us.
bool isRunningImage(const std::wstring& path);

}  // namespace kestrune
