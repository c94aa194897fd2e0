#include "messages/message_wait.h"

#include "error.h"

#include <optional>

namespace kestrune {

namespace {

// QS_TOUCH and QS_POINTER, which Windows 8's headers add to QS_INPUT.
constexpr DWORD kTouchAndPen = 0x0800 | 0x1000;

// This Windows' own version: RtlGetVersion tells it whatever the manifest
// says (ours names no supported Windows, so GetVersionEx would say 6.2 on
// every later one). Looked up in ntdll, which every process has loaded: no
// import. Should it be missing (no Windows this program runs on lacks it),
// Windows 7's mask is the one every Windows takes.
DWORD wakeMaskOfThisWindows()
{
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    const FARPROC found = ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion");
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (!found ||
        reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void (*)()>(found))(&version) != 0)
        return messageWakeMask(6, 1);
    return messageWakeMask(version.dwMajorVersion, version.dwMinorVersion);
}

}  // namespace

DWORD messageWakeMask(DWORD major, DWORD minor)
{
    const bool windows8OrLater = major > 6 || (major == 6 && minor >= 2);
    return windows8OrLater ? QS_ALLINPUT | kTouchAndPen : QS_ALLINPUT;
}

void waitDispatchingMessages(HANDLE object)
{
    static const DWORD wakeMask = wakeMaskOfThisWindows();
    std::optional<WPARAM> quit;
    for (;;) {
        // MWMO_INPUTAVAILABLE: input already in the queue wakes the wait too,
        // not only input that came since the queue was last looked at (as
        // by a dialog's loop, or Windows' own look on a sent message).
        const DWORD woken =
            ::MsgWaitForMultipleObjectsEx(1, &object, INFINITE, wakeMask, MWMO_INPUTAVAILABLE);
        if (woken == WAIT_OBJECT_0)
            break;
        throwLastErrorIf(woken != WAIT_OBJECT_0 + 1);
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                quit = message.wParam;
                continue;
            }
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    if (quit)
        ::PostQuitMessage(static_cast<int>(*quit));
}

}  // namespace kestrune
