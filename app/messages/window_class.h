// The one way a window class of ours is registered: the main window's and
// the application's (window/), and the hidden window that hears the session's
// end for a silent run (session_end), which may not reach into window/.
#pragma once

#include <windows.h>

namespace kestrune {

// What Windows draws of a class's windows by itself; each may be left out.
struct WindowClassLook {
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
};

// Registers the class name of instance, its windows handled by procedure.
// Throws with the system's text when Windows refuses it; a class already
// registered, by an earlier window of the same kind in this process, is the
// same class and no failure.
void registerWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure,
                         const WindowClassLook& look = {});

}  // namespace kestrune
