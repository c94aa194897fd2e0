// The one window procedure of our window classes: it ties each window to the
// C++ object that made it (passed to CreateWindowExW as its creation
// parameter), hands every message to that object's handleMessage, lets go of
// the object when the window is gone, and stops every exception at the
// boundary with the system, where the object's showFailure tells it.
#pragma once

#include <windows.h>

#include <exception>

namespace kestrune {

// Owner: LRESULT handleMessage(HWND, UINT, WPARAM, LPARAM), from WM_NCCREATE
// to WM_NCDESTROY included, and void showFailure(const std::exception&).
template <typename Owner>
LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE)
        ::SetWindowLongPtrW(window, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(
                                reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    auto* const owner = reinterpret_cast<Owner*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages before WM_NCCREATE (WM_GETMINMAXINFO) come before the owner.
    if (!owner)
        return ::DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY)
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    // No exception may unwind through the system's code: every failure of a
    // handler ends here, is shown, and the window carries on.
    try {
        return owner->handleMessage(window, message, wParam, lParam);
    } catch (const std::exception& failure) {
        try {
            owner->showFailure(failure);
        } catch (...) {
        }
    } catch (...) {
    }
    return 0;
}

}  // namespace kestrune
