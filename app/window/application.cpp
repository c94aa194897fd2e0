#include "window/application.h"

#include "error.h"
#include "files/path.h"
#include "messages/window_class.h"
#include "process/module_file_name.h"
#include "session/session_end.h"
#include "texts.h"
#include "window/window_procedure.h"

#include <vector>

namespace kestrune {

namespace {

constexpr wchar_t kWindowClass[] = L"TApplication";

// Message boxes place themselves over their owner; ours is the zero-size
// application window, but the boxes must sit in the middle of the screen
// whatever that window does, so they are moved as they are activated.
unique_hhook centringHook;

LRESULT CALLBACK centreBoxOnScreen(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE) {
        const HWND box = reinterpret_cast<HWND>(wParam);
        RECT rect;
        ::GetWindowRect(box, &rect);
        const int width = rect.right - rect.left;
        const int height = rect.bottom - rect.top;
        ::SetWindowPos(box, nullptr, (::GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                       (::GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        centringHook.reset();
        return 0;
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

BOOL CALLBACK collectEnabledWindow(HWND window, LPARAM windows)
{
    if (::IsWindowVisible(window) && ::IsWindowEnabled(window))
        reinterpret_cast<std::vector<HWND>*>(windows)->push_back(window);
    return TRUE;
}

}  // namespace

std::wstring titleFromExecutableName(std::wstring_view path)
{
    std::wstring_view name = fileNameOf(path);
    name = name.substr(0, name.find(L'.'));
    std::wstring title(name);
    if (title.size() > 1)
        ::CharLowerBuffW(title.data() + 1, static_cast<DWORD>(title.size() - 1));
    return title;
}

TApplication::TApplication(HINSTANCE instance)
    : instance_(instance),
      title_(titleFromExecutableName(moduleFileName())),
      icon_(::LoadIconW(instance, L"MAINICON"))
{
    try {
        registerWindowClass(instance, kWindowClass, windowProcedure<TApplication>,
                            {.icon = icon_, .cursor = ::LoadCursorW(nullptr, IDC_ARROW)});
    } catch (const Error&) {
        // As without the window itself, which then cannot be made: the run
        // goes on, its boxes and its main window owned by nobody.
    }

    // Zero size, so nothing of it is seen but its taskbar button, which shows
    // the title and the icon; it owns the main window, which gets none.
    window_.reset(::CreateWindowExW(0, kWindowClass, title_.c_str(),
                                    WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU |
                                        WS_MINIMIZEBOX,
                                    ::GetSystemMetrics(SM_CXSCREEN) / 2,
                                    ::GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, nullptr, nullptr,
                                    instance, this));
    ::SendMessageW(window_.get(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
}

LRESULT TApplication::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        onClose();
        return 0;
    case WM_QUERYENDSESSION:
        return onQueryEndSession(wParam, lParam);
    case WM_ENDSESSION:
        onEndSession(wParam, lParam);
        return 0;
    case WM_ACTIVATE:
        onActivate(wParam);
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// Closing from the taskbar closes the main window, which ends the run.
void TApplication::onClose()
{
    if (mainWindow_)
        ::PostMessageW(mainWindow_, WM_CLOSE, 0, 0);
}

// The main window answers for the run when there is one, as it does for a
// close: told the session ends, it cancels its switch and closes. A run from
// the command line has only this window, whose thread runs the switch beside
// it.
LRESULT TApplication::onQueryEndSession(WPARAM wParam, LPARAM lParam)
{
    // Gone once closed, before the message loop ends: a send to it would
    // answer FALSE.
    if (mainWindow_ && ::IsWindow(mainWindow_))
        return ::SendMessageW(mainWindow_, WM_QUERYENDSESSION, wParam, lParam);
    return sessionMayEnd();
}

void TApplication::onEndSession(WPARAM ending, LPARAM lParam)
{
    if (mainWindow_ && ::IsWindow(mainWindow_))
        ::SendMessageW(mainWindow_, WM_ENDSESSION, ending, lParam);
    else
        onSessionEnding(ending != FALSE, lParam);
}

// A click on the taskbar button activates us: hand over to the main window,
// unless a modal box has it disabled.
void TApplication::onActivate(WPARAM wParam)
{
    if (LOWORD(wParam) != WA_INACTIVE && mainWindow_ && ::IsWindowEnabled(mainWindow_))
        ::SetActiveWindow(mainWindow_);
}

int TApplication::modalBox(const std::wstring& text, UINT flags)
{
    // Like any modal box of ours, it disables every other window of the
    // program while it is up, then gives the activation back.
    std::vector<HWND> disabled;
    ::EnumThreadWindows(::GetCurrentThreadId(), collectEnabledWindow,
                        reinterpret_cast<LPARAM>(&disabled));
    const HWND active = ::GetActiveWindow();
    for (HWND window : disabled)
        if (window != window_.get())
            ::EnableWindow(window, FALSE);

    centringHook.reset(::SetWindowsHookExW(WH_CBT, centreBoxOnScreen, nullptr, ::GetCurrentThreadId()));
    const int result = ::MessageBoxW(window_.get(), text.c_str(), title_.c_str(), flags);
    centringHook.reset();

    for (HWND window : disabled)
        ::EnableWindow(window, TRUE);
    if (active && ::IsWindow(active))
        ::SetActiveWindow(active);
    return result;
}

void TApplication::showMessage(const std::wstring& text) { modalBox(text, MB_OK); }

void TApplication::showError(const std::wstring& text)
{
    modalBox(withFullStop(text), MB_OK | MB_ICONERROR);
}

bool TApplication::askRetryAsAdministrator(const std::wstring& failure)
{
    return modalBox(withFullStop(failure) + L"\r\r" + texts::kRetryAsAdministrator,
                    MB_YESNO | MB_ICONERROR | MB_DEFBUTTON1) == IDYES;
}

bool TApplication::askYesNo(const std::wstring& text)
{
    return modalBox(text, MB_YESNO | MB_DEFBUTTON1) == IDYES;
}

void TApplication::run(HWND mainWindow)
{
    mainWindow_ = mainWindow;
    ::ShowWindow(window_.get(), SW_SHOWNA);
    ::ShowWindow(mainWindow_, SW_SHOWNORMAL);
    ::SetForegroundWindow(mainWindow_);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Tab, Shift+Tab, Space and Enter between the main window's buttons.
        if (mainWindow_ && ::IsDialogMessageW(mainWindow_, &message))
            continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    mainWindow_ = nullptr;
}

}  // namespace kestrune
