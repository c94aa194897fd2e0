#include "session/session_end.h"

#include "error.h"
#include "messages/private_messages.h"
#include "messages/window_class.h"
#include "texts.h"
#include "unique.h"

namespace kestrune {

namespace seams {
ShutdownBlockReasonCreateFunction shutdownBlockReasonCreate = ::ShutdownBlockReasonCreate;
ShutdownBlockReasonDestroyFunction shutdownBlockReasonDestroy = ::ShutdownBlockReasonDestroy;
}  // namespace seams

namespace {

// The switch under way, under one lock: the windows' threads read it, the
// switch's end clears it.
SRWLOCK stateLock = SRWLOCK_INIT;
SwitchWaits* runningWaits = nullptr;
HANDLE runningEnd = nullptr;
// The last cancel's WM_ENDSESSION came from the Restart Manager.
bool closeAppCancelled = false;

constexpr wchar_t kListenerClass[] = L"kestrune session end";

// No exception crosses into Windows: should the question's answer fail, the
// pair may be mixed, and the reason given says why the session waits.
LRESULT CALLBACK listenerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        switch (message) {
        case WM_QUERYENDSESSION:
            return sessionMayEnd();
        case WM_ENDSESSION:
            onSessionEnding(wParam != FALSE, lParam);
            return 0;
        case WM_CLOSE:
            // Not a window anybody sees: a close from outside (taskkill
            // without /F) must not take the session's end away from the run.
            return 0;
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    } catch (...) {
        return 0;
    }
}

struct ListenerStart {
    unique_handle ready;
    HWND window = nullptr;
};

// Top-level and never shown: Windows tells such windows of the session's
// end too, which it does not tell message-only ones. nullptr when it cannot
// be made: no listener, and the run goes on without it.
HWND createListenerWindow()
{
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    try {
        registerWindowClass(instance, kListenerClass, listenerProcedure);
    } catch (const Error&) {
        return nullptr;
    }
    return ::CreateWindowExW(0, kListenerClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                             instance, nullptr);
}

// The listener's thread: its window and the reason given on it, before the
// switch starts, then its messages until it is told to stop, when the reason
// is taken back, by this thread as Windows wants.
DWORD WINAPI listen(void* parameter)
{
    auto& start = *static_cast<ListenerStart*>(parameter);
    const HWND window = createListenerWindow();
    ReasonGiven reason;
    if (window)
        reason = giveReason(window);
    start.window = window;
    ::SetEvent(start.ready.get());  // start is gone from here on
    if (!window)
        return 1;
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.hwnd == window && message.message == kStopListening) {
            reason.reset();
            ::DestroyWindow(window);
            continue;
        }
        ::DispatchMessageW(&message);
    }
    return 0;
}

// Whether the switch's thread has ended (or, on this thread, the switch):
// the pair is whole, and the session may end, whatever the run does next.
bool switchEnded() { return ::WaitForSingleObject(runningEnd, 0) == WAIT_OBJECT_0; }

}  // namespace

void detail::takeBackReason(HWND window) noexcept { seams::shutdownBlockReasonDestroy(window); }

ReasonGiven giveReason(HWND window)
{
    // Without it Windows shows the program's name alone, and ends a run
    // with no visible window that answers no: the run goes on all the same.
    return ReasonGiven(seams::shutdownBlockReasonCreate(window, texts::kSessionEndWaits) ? window
                                                                                       : nullptr);
}

SwitchUnderWay::SwitchUnderWay(SwitchWaits& waits, HANDLE thread)
{
    if (!thread) {
        ended_.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        throwLastErrorIf(!ended_);
        thread = ended_.get();
    }
    const srw_exclusive_hold hold(stateLock);
    runningWaits = &waits;
    runningEnd = thread;
}

SwitchUnderWay::~SwitchUnderWay()
{
    // First, for a WM_ENDSESSION that waits for it holding the lock.
    if (ended_)
        ::SetEvent(ended_.get());
    const srw_exclusive_hold hold(stateLock);
    runningWaits = nullptr;
    runningEnd = nullptr;
}

bool sessionMayEnd()
{
    const srw_exclusive_hold hold(stateLock);
    return !runningWaits || switchEnded() || runningWaits->holdFirstChange();
}

void onSessionEnding(bool ending, LPARAM reason)
{
    // The lock is held while waiting, which keeps the switch's end from
    // clearing what is waited on; the end signals before it takes the lock.
    // The wait is bounded by the switch's own: a cancel stops it at its
    // next step before the first change, and after it nothing waits but the
    // put-back; the switch's thread only posts to the windows, never sends,
    // so it needs nothing from this one.
    const srw_exclusive_hold hold(stateLock);
    if (!runningWaits)
        return;
    if (!ending) {
        runningWaits->goOn();  // another program held the session
        return;
    }
    // Known before the cancel, which the switch's thread then reports.
    closeAppCancelled = (reason & ENDSESSION_CLOSEAPP) != 0;
    runningWaits->cancel();
    ::WaitForSingleObject(runningEnd, INFINITE);
}

const wchar_t* cancelledBySessionEndText()
{
    const srw_shared_hold hold(stateLock);
    return closeAppCancelled ? texts::kCancelledByCloseApp : texts::kCancelledBySessionEnd;
}

SessionEndListener::SessionEndListener(SwitchWaits& waits)
{
    switch_.emplace(waits, nullptr);
    // Without the listener the run goes on as it would have: the switch
    // matters more than the session's end heard.
    ListenerStart start;
    start.ready.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!start.ready)
        return;
    thread_.reset(::CreateThread(nullptr, 0, listen, &start, 0, nullptr));
    if (!thread_)
        return;
    ::WaitForSingleObject(start.ready.get(), INFINITE);
    window_ = start.window;
}

SessionEndListener::~SessionEndListener()
{
    switch_.reset();
    if (window_)
        ::PostMessageW(window_, kStopListening, 0, 0);
    if (thread_)
        ::WaitForSingleObject(thread_.get(), INFINITE);
}

}  // namespace kestrune
