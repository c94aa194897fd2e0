// The session's end (a logoff, a restart, a shutdown) while a switch runs.
// Windows asks every top-level window of the program whether the session may
// end (WM_QUERYENDSESSION), then tells them that it ends or goes on
// (WM_ENDSESSION), after which it may end the process at once.
// From the switch's start to its end, a top-level window of the run gives
// Windows the reason to wait, made and taken back by that window's thread:
// a run with no visible window (a silent run, a run with boxes, the elevated
// copy) is then one that Windows asks to wait instead of ending it for
// answering no, which it does only for a reason given before its question.
// Asked while the switch has changed nothing and no change is under way,
// the program lets the session end and holds back the switch's first change
// until it is told: the session ends, and the switch is cancelled at once,
// what it prepared removed; the session goes on, and so does the switch.
// Asked once the pair may be mixed, it asks Windows to wait; told the session
// ends all the same, it returns once the pair is whole. Every window of the
// program answers through here, whichever thread runs the switch
// (docs/session-end.md tells each run's answers).
#pragma once

#include "switch/switch_waits.h"
#include "unique.h"

#include <windows.h>

#include <optional>

namespace kestrune {

namespace detail {
void takeBackReason(HWND window) noexcept;
}  // namespace detail

// The window on which the reason to wait is given to Windows, taken back
// when this goes; empty when Windows refused it. Given and taken back by the
// thread that made the window: Windows lets no other.
using ReasonGiven = unique_any<detail::null_traits<HWND, detail::takeBackReason>>;
ReasonGiven giveReason(HWND window);

// The switch running in this process, for the windows that hear of the
// session's end, from its start to its end; one at a time.
class SwitchUnderWay {
public:
    // waits: the switch's, made to be cancelled. thread: the thread that runs
    // it, whose end is the switch's; nullptr when it runs on this thread and
    // ends with this object. The reason to wait is given apart, on a window
    // of the thread that made it (ReasonGiven).
    SwitchUnderWay(SwitchWaits& waits, HANDLE thread);
    SwitchUnderWay(const SwitchUnderWay&) = delete;
    SwitchUnderWay& operator=(const SwitchUnderWay&) = delete;
    ~SwitchUnderWay();

private:
    unique_handle ended_;  // set by the destructor when no thread was given
};

// WM_QUERYENDSESSION's answer: true when no switch runs (or it has ended),
// and when it has changed nothing and no change is under way, its first
// change then held back until onSessionEnding; false while the pair may be
// mixed. The question itself never cancels.
bool sessionMayEnd();

// WM_ENDSESSION: the session ends, and the switch, if one runs, is cancelled
// if it still can be, this returning once it has ended, whatever it was
// doing; or the session goes on, and so does the switch. reason: the
// message's lParam. With ENDSESSION_CLOSEAPP, the Restart Manager (an
// installer, Windows Update) closes the program while the session goes on:
// answered the same, told apart only in why a cancel happened.
void onSessionEnding(bool ending, LPARAM reason);

// Why the session's end cancelled the switch, as a silent run tells it:
// the session closes, or Windows asked the program to close (the last
// WM_ENDSESSION(TRUE) during a switch had ENDSESSION_CLOSEAPP).
const wchar_t* cancelledBySessionEndText();

// A silent run has no window of its own: while its switch runs on this
// thread, a hidden top-level window on a thread of its own hears the
// session's end for it and gives Windows the reason (Windows ends a process
// without windows without a word).
class SessionEndListener {
public:
    // Neither copied nor moved, as the switch it registers and the thread
    // it owns.
    explicit SessionEndListener(SwitchWaits& waits);
    ~SessionEndListener();

private:
    std::optional<SwitchUnderWay> switch_;
    unique_handle thread_;
    HWND window_ = nullptr;
};

namespace seams {
// ShutdownBlockReasonCreate and ShutdownBlockReasonDestroy, replaced by the
// tests to see where and when the reason is given: Wine keeps none.
using ShutdownBlockReasonCreateFunction = BOOL(WINAPI*)(HWND, LPCWSTR);
using ShutdownBlockReasonDestroyFunction = BOOL(WINAPI*)(HWND);
extern ShutdownBlockReasonCreateFunction shutdownBlockReasonCreate;
extern ShutdownBlockReasonDestroyFunction shutdownBlockReasonDestroy;
}  // namespace seams

}  // namespace kestrune
