// Running a copy of ourselves as administrator, for a game folder that
// Windows protects (the game's default folder under Program Files).
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <optional>
#include <string>

namespace kestrune {

// Whether this process already has an administrator's full rights.
bool isElevated();

// Starts this program again as administrator with these parameters, and
// waits for it while the window (if any) stays disabled and keeps
// repainting. The copy is named and started in names its own logon session
// has, whatever drive letters the player's has: the program by its final path
// (pathForEveryToken, a share's UNC path on a mapped drive), in System32. The
// copy's exit code, or nothing when the player declined Windows' prompt;
// throws with the system's text when it cannot be started.
std::optional<DWORD> runElevatedCopy(const std::wstring& parameters, HWND disabledWindow);

namespace seams {
// ShellExecuteExW, replaced by the tests to see how the copy is started: Wine
// elevates nothing. Empty: SHELL32's own, loaded when the offer is taken.
using ShellExecuteExFunction = BOOL(WINAPI*)(SHELLEXECUTEINFOW* info);
extern ShellExecuteExFunction shellExecuteEx;
}  // namespace seams

}  // namespace kestrune
