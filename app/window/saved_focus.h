// The control of a window that had the focus, given back to it when the
// window is activated again (after a message box, from another program, or
// once a switch that disabled every button has ended): Windows would give it
// to the window itself, where Enter and Tab do nothing.
#pragma once

#include <windows.h>

namespace kestrune {

class SavedFocus {
public:
    // The control that will have the focus, before any had it.
    void set(HWND control) { control_ = control; }
    // Remembers the control of window that has the focus, if one has.
    void keep(HWND window)
    {
        const HWND focus = ::GetFocus();
        if (focus && ::IsChild(window, focus))
            control_ = focus;
    }
    void giveBack() const
    {
        if (control_)
            ::SetFocus(control_);
    }

private:
    HWND control_ = nullptr;
};

}  // namespace kestrune
