// Whether the game folder is on another machine. There, retrying as
// administrator cannot help: the elevated copy has no more rights on the
// share than the player, and does not even see the player's mapped drive
// letters, so the offer would only end in a second failure after a UAC
// prompt.
#pragma once

#include <windows.h>

#include <string_view>

namespace kestrune {

// A UNC path (\\server\share\..., also as \\?\UNC\...), or a path on a
// drive Windows reports as remote (a mapped network drive).
bool isNetworkFolder(std::wstring_view folder);

namespace seams {
// GetDriveTypeW, replaced by the tests: Wine maps no network drive.
using DriveTypeFunction = UINT(WINAPI*)(LPCWSTR root);
extern DriveTypeFunction driveType;
}  // namespace seams

}  // namespace kestrune
