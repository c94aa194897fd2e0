/*
 * Judges from the window station's flags whether a box could be seen.
 */
#include "process/unattended.h"

#include <windows.h>

namespace kestrune {

bool nobodyCanAnswer()
{
    const HWINSTA station = ::GetProcessWindowStation();  // not to be closed
    USEROBJECTFLAGS flags{};
    DWORD needed = 0;
    if (!station ||
        !::GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &needed))
        return false;
    // The interactive WinSta0 has WSF_VISIBLE, giving false; a service's own station lacks it,
    // giving true.
    return !(flags.dwFlags & WSF_VISIBLE);
}

}  // namespace kestrune
