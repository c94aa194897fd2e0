// The session's end (a logoff, a restart, a shutdown) while a switch runs.
// Windows asks every top-level window of the program whether the session may
// end (WM_QUERYENDSESSION), then tells them it ends (WM_ENDSESSION), after
// which it may end the process at once. Before the switch's first change the
// switch is cancelled and the session may end: nothing was written. Once the
// pair may be mixed, Windows is asked to wait, with a reason it shows; and
// when the session ends all the same, the window told returns only once the
// switch has ended, with the pair whole. Every window of the program answers
// through here, whichever thread runs the switch.
#pragma once

#include "switch/switch_waits.h"
#include "unique.h"

#include <windows.h>

#include <optional>

namespace kestrune {

// The switch running in this process, for the windows that hear of the
// session's end, from its start to its end; one at a time.
class SwitchUnderWay {
public:
    // waits: the switch's, made to be cancelled. thread: the thread that runs
    // it, whose end is the switch's; nullptr when it runs on this thread and
    // ends with this object.
    SwitchUnderWay(SwitchWaits& waits, HANDLE thread);
    SwitchUnderWay(const SwitchUnderWay&) = delete;
    SwitchUnderWay& operator=(const SwitchUnderWay&) = delete;
    // Lets go of the reasons given to Windows: at once for the windows of
    // this thread, by a message for the hidden window of a silent run.
    ~SwitchUnderWay();

private:
    unique_handle ended_;  // set by the destructor when no thread was given
};

// WM_QUERYENDSESSION's answer for window: true when no switch runs, or when
// it was cancelled before its first change; false while the pair may be
// mixed, the reason then given to Windows for window until the switch ends.
bool sessionMayEnd(HWND window);

// WM_ENDSESSION: when the session ends, cancels the switch if it still can
// be and returns once it has ended, whatever it was doing.
void onSessionEnding(bool ending);

// A silent run has no window of its own: while its switch runs on this
// thread, a hidden top-level window on a thread of its own hears the
// session's end for it (Windows ends a process without windows without a
// word).
class SessionEndListener {
public:
    explicit SessionEndListener(SwitchWaits& waits);
    SessionEndListener(const SessionEndListener&) = delete;
    SessionEndListener& operator=(const SessionEndListener&) = delete;
    ~SessionEndListener();

private:
    std::optional<SwitchUnderWay> switch_;
    unique_handle thread_;
    HWND window_ = nullptr;
};

}  // namespace kestrune
