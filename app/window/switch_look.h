// How the main window looks while a switch runs beside it: its buttons
// disabled, the working-in-background arrow over it, and, once a wait has
// lasted kAwaitedShownAfterMs, what the switch waits for in its caption ("ET.exe
// utilisé, patientez..."). The form owns one from the switch's start to its
// end and hands it the messages that concern it.
#pragma once

#include "switch/switch_waits.h"

#include <windows.h>

#include <initializer_list>
#include <vector>

namespace kestrune {

class SwitchLook {
public:
    // Disables buttons and shows the arrow over form, for waits' switch.
    SwitchLook(HWND form, std::initializer_list<HWND> buttons, const SwitchWaits& waits);
    SwitchLook(const SwitchLook&) = delete;
    SwitchLook& operator=(const SwitchLook&) = delete;
    // The caption and the arrow back; the buttons too when the window stays
    // (after a success it closes with them disabled).
    void end(bool windowStays);

    // What the switch waits for changed (posted from its thread): the timer
    // that shows it, started anew, or the caption back.
    void awaitedChanged();
    // WM_TIMER: true when it was this look's timer.
    bool onTimer(UINT_PTR id);
    // WM_SETCURSOR over the window: the arrow again.
    void onSetCursor();

private:
    HWND form_;
    std::vector<HWND> buttons_;
    const SwitchWaits& waits_;
};

}  // namespace kestrune
