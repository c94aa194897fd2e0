// The exit codes of a command-line run, what scripts and scheduled tasks
// read instead of the boxes.
#pragma once

#include "error.h"

#include <windows.h>

#include <exception>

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
// A file is in use (the game or the server running, a hold that outlasted
// the waits, another switch of the folder that did not end in time);
// nothing was written.
inline constexpr DWORD kInUse = 5;
// Half a switch is left: the client of one version, the server of the other.
inline constexpr DWORD kHalfSwitch = 6;
// Something that should never happen ended the program (terminate, abort):
// a code of its own, never one of the answers above, and never the C
// runtime's 3 for abort, which would read as "not configured".
inline constexpr DWORD kInternalFailure = 70;

// The code of a run that ended on this failure.
inline DWORD forFailure(const std::exception& failure)
{
    if (dynamic_cast<const FileInUse*>(&failure))
        return kInUse;
    if (dynamic_cast<const HalfSwitch*>(&failure))
        return kHalfSwitch;
    return kFailure;
}

}  // namespace kestrune::exit_code
