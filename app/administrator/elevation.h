// Running a copy of ourselves as administrator, for a game folder that
// Windows protects (the game's default folder under Program Files).
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace kestrune {

// Whether this process already has an administrator's full rights.
bool isElevated();

// Starts this program again as administrator with these parameters, in the
// current folder, and waits for it while the window (if any) stays disabled
// and keeps repainting. The copy's exit code, or nothing when the player
// declined Windows' prompt; throws with the system's text when it cannot be
// started.
std::optional<DWORD> runElevatedCopy(const std::wstring& parameters, HWND disabledWindow);

}  // namespace kestrune
