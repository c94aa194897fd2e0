#include "window/switch_look.h"

#include "messages/private_messages.h"
#include "texts.h"

namespace kestrune {

namespace {

constexpr UINT_PTR kAwaitedTimer = 1;

void enable(const std::vector<HWND>& buttons, bool enable)
{
    for (const HWND button : buttons)
        ::EnableWindow(button, enable);
}

// At once, when the pointer is over the window: Windows would set it only
// once the pointer moves.
void setCursorIfOver(HWND form, const wchar_t* cursor)
{
    POINT pointer;
    if (::GetCursorPos(&pointer) && ::GetAncestor(::WindowFromPoint(pointer), GA_ROOT) == form)
        ::SetCursor(::LoadCursorW(nullptr, cursor));
}

}  // namespace

SwitchLook::SwitchLook(HWND form, std::initializer_list<HWND> buttons, const SwitchWaits& waits)
    : form_(form), buttons_(buttons), waits_(waits)
{
    enable(buttons_, false);
    setCursorIfOver(form_, IDC_APPSTARTING);
}

void SwitchLook::end(bool windowStays)
{
    ::KillTimer(form_, kAwaitedTimer);
    ::SetWindowTextW(form_, texts::kFormCaption);
    if (windowStays)
        enable(buttons_, true);
    setCursorIfOver(form_, IDC_ARROW);
}

void SwitchLook::awaitedChanged()
{
    ::KillTimer(form_, kAwaitedTimer);
    ::SetWindowTextW(form_, texts::kFormCaption);
    if (waits_.awaited().kind != Awaited::Kind::Nothing)
        ::SetTimer(form_, kAwaitedTimer, kAwaitedShownAfterMs, nullptr);
}

bool SwitchLook::handleMessage(UINT message, WPARAM wParam, LRESULT& result)
{
    switch (message) {
    case kAwaitedChanged:
        awaitedChanged();
        result = 0;
        return true;
    case WM_TIMER:
        if (wParam != kAwaitedTimer)
            return false;
        showAwaited();
        result = 0;
        return true;
    case WM_SETCURSOR:
        ::SetCursor(::LoadCursorW(nullptr, IDC_APPSTARTING));
        result = TRUE;
        return true;
    }
    return false;
}

void SwitchLook::showAwaited()
{
    ::KillTimer(form_, kAwaitedTimer);
    const Awaited awaited = waits_.awaited();
    switch (awaited.kind) {
    case Awaited::Kind::File:
        ::SetWindowTextW(form_, texts::waitingForFileCaption(awaited.fileName).c_str());
        break;
    case Awaited::Kind::OtherSwitch:
        ::SetWindowTextW(form_, texts::kWaitingForOtherSwitchCaption);
        break;
    case Awaited::Kind::Nothing:
        break;
    }
}

}  // namespace kestrune
