#include "message_wait.h"

#include "error.h"

#include <optional>

namespace kestrune {

void waitDispatchingMessages(HANDLE object)
{
    std::optional<WPARAM> quit;
    for (;;) {
        const DWORD woken = ::MsgWaitForMultipleObjects(1, &object, FALSE, INFINITE, QS_ALLINPUT);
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
