#include "session_end.h"

#include "error.h"
#include "texts.h"
#include "unique.h"
#include "window_class.h"

#include <algorithm>
#include <vector>

namespace kestrune {

namespace {

// The switch under way and the windows that gave Windows a reason to wait,
// under one lock: the windows' threads read them, the switch's end clears
// them.
SRWLOCK stateLock = SRWLOCK_INIT;
SwitchWaits* runningWaits = nullptr;
HANDLE runningEnd = nullptr;
std::vector<HWND> reasonsGiven;

constexpr wchar_t kListenerClass[] = L"kestrune session end";
// To the listener, posted by the switch's end: a reason can only be taken
// back on the thread of its window. The only window of another thread than
// the switch's end: the main window and the application's run the switch
// beside them and end it on their own thread.
constexpr UINT kSwitchEnded = WM_APP + 1;
// To the listener, from the silent run: its work is over.
constexpr UINT kStopListening = WM_APP + 2;

LRESULT CALLBACK listenerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_QUERYENDSESSION:
        return sessionMayEnd(window);
    case WM_ENDSESSION:
        onSessionEnding(wParam != FALSE);
        return 0;
    case kSwitchEnded:
        ::ShutdownBlockReasonDestroy(window);
        return 0;
    case kStopListening:
        ::DestroyWindow(window);
        return 0;
    case WM_CLOSE:
        // Not a window anybody sees: a close from outside (taskkill without
        // /F) must not take the session's end away from the run.
        return 0;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

struct ListenerStart {
    unique_handle ready;
    HWND window = nullptr;
};

// The listener's thread: its window, then its messages until it is told to
// stop.
DWORD WINAPI listen(void* parameter)
{
    auto& start = *static_cast<ListenerStart*>(parameter);
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    HWND window = nullptr;
    try {
        registerWindowClass(instance, kListenerClass, listenerProcedure);
        // Top-level and never shown: Windows tells such windows of the
        // session's end too, which it does not tell message-only ones.
        window = ::CreateWindowExW(0, kListenerClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                   instance, nullptr);
    } catch (const Error&) {
        // Without its class, as without its window: no listener, and the
        // run goes on without it.
    }
    start.window = window;
    ::SetEvent(start.ready.get());  // start is gone from here on
    if (!window)
        return 1;
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0)
        ::DispatchMessageW(&message);
    return 0;
}

}  // namespace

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
    std::vector<HWND> windows;
    {
        const srw_exclusive_hold hold(stateLock);
        runningWaits = nullptr;
        runningEnd = nullptr;
        windows.swap(reasonsGiven);
    }
    for (const HWND window : windows) {
        if (::GetWindowThreadProcessId(window, nullptr) == ::GetCurrentThreadId())
            ::ShutdownBlockReasonDestroy(window);
        else
            ::PostMessageW(window, kSwitchEnded, 0, 0);
    }
}

bool sessionMayEnd(HWND window)
{
    const srw_exclusive_hold hold(stateLock);
    // Cancelled before its first change: nothing written, and nothing to
    // hold the player's logoff for.
    if (!runningWaits || runningWaits->cancel())
        return true;
    // Without a reason Windows shows the program's name alone: the answer is
    // what holds the session, the reason only says why.
    if (std::find(reasonsGiven.begin(), reasonsGiven.end(), window) == reasonsGiven.end() &&
        ::ShutdownBlockReasonCreate(window, texts::kSessionEndWaits))
        reasonsGiven.push_back(window);
    return false;
}

void onSessionEnding(bool ending)
{
    if (!ending)
        return;  // another program held the session: the switch goes on
    // The lock is held while waiting, which keeps the switch's end from
    // clearing what is waited on; the end signals before it takes the lock.
    // The wait is bounded by the switch's own: once the first change is made
    // nothing waits but the put-back, and the switch's thread only posts to
    // the windows, never sends, so it needs nothing from this one.
    const srw_exclusive_hold hold(stateLock);
    if (!runningWaits)
        return;
    runningWaits->cancel();
    ::WaitForSingleObject(runningEnd, INFINITE);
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
