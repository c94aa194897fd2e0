// The exit codes of a command-line run, what scripts and scheduled tasks
// read instead of the boxes.
#pragma once

#include <windows.h>

namespace kestrune::exit_code {

// Installed (or already there); "/V": A or B.
inline constexpr DWORD kSuccess = 0;
// Not installed, any other failure; "/V": neither version.
inline constexpr DWORD kFailure = 1;
inline constexpr DWORD kBadCommandLine = 2;
// No folder given and none stored.
inline constexpr DWORD kNotConfigured = 3;
// The write was refused for want of rights and no elevated copy ran: the
// offer was declined (or, silent, never made).
inline constexpr DWORD kRightsNeeded = 4;

}  // namespace kestrune::exit_code
