// How the main window looks while a switch runs beside it: its buttons
// disabled, the working-in-background arrow over it, and, once a wait has
// lasted kAwaitedShownAfterMs, what the switch waits for as its caption, in
// place of the form's ("ET.exe utilisé, patientez..."), until the wait ends.
// The form owns one from the switch's start to its end and hands it the
// messages that concern it.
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

    // The form's messages that concern the look: what the switch waits for
    // changed (kAwaitedChanged, posted from its thread), the timer that says
    // it in the caption, the arrow over the window (WM_SETCURSOR). True, with
    // result, when it was one of them.
    bool handleMessage(UINT message, WPARAM wParam, LRESULT& result);

private:
    void awaitedChanged();
    void showAwaited();

    HWND form_;
    std::vector<HWND> buttons_;
    const SwitchWaits& waits_;
};

}  // namespace kestrune
