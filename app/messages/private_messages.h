// The messages the program posts to its own windows, numbered in one place:
// each has a number of its own, whichever window it is meant for, so that
// one sent astray (to another of our windows, or to a window procedure that
// handles both) can never be taken for another.
#pragma once

#include <windows.h>

namespace kestrune {

enum PrivateMessage : UINT {
    // To the main window, posted at its creation (window/Unit1.cpp).
    kLookAtFolder = WM_APP + 1,
    // To the main window, from the switch's thread (window/switch_look.cpp).
    kAwaitedChanged,
    // To a silent run's listener, at the end of its switch (session/session_end.cpp).
    kStopListening,
};

}  // namespace kestrune
