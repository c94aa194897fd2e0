#include "window/Unit1.h"

#include "administrator/retry_as_administrator.h"
#include "error.h"
#include "folder/first_start.h"
#include "folder/game_folder.h"
#include "messages/private_messages.h"
#include "messages/window_class.h"
#include "session/session_end.h"
#include "settings/settings_key.h"
#include "texts.h"
#include "versions/installed_version.h"
#include "window/application.h"
#include "window/form_layout.h"
#include "window/monitor_dpi.h"
#include "window/switch_thread.h"
#include "window/window_procedure.h"

namespace kestrune {

namespace {

constexpr wchar_t kWindowClass[] = L"TForm1";

// The form's components, their captions, and where each goes at 96 dpi.
struct ControlLayout {
    HWND TForm1::*control;
    const wchar_t* windowClass;
    ControlDesign design;
    void (TForm1::*onClick)(TForm1*);
};

// Created in this order, which is also the tab order of the buttons.
const ControlLayout kLayout[] = {
    {&TForm1::Button1, L"BUTTON", {texts::kButtonConfigure, 8, 64, 185, 25, false},
     &TForm1::Button1Click},
    {&TForm1::Button2, L"BUTTON", {texts::kButtonVersionA, 8, 16, 105, 41, false},
     &TForm1::Button2Click},
    {&TForm1::Button3, L"BUTTON", {texts::kButtonVersionB, 120, 16, 105, 41, false},
     &TForm1::Button3Click},
    {&TForm1::Button4, L"BUTTON", {texts::kButtonHelp, 200, 64, 25, 25, false},
     &TForm1::Button4Click},
    {&TForm1::Label1, L"STATIC", {texts::kLabelOld, 8, 0, 81, 13, true}, nullptr},
    {&TForm1::Label2, L"STATIC", {texts::kLabelNew, 120, 0, 95, 13, true}, nullptr},
};

}  // namespace

TForm1::TForm1(TApplication& application) : application_(application)
{
    registerWindowClass(application.instance(), kWindowClass, windowProcedure<TForm1>,
                        {.cursor = ::LoadCursorW(nullptr, IDC_ARROW),
                         .background = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)});
    // Laid out for the monitor in the middle of the screen, where the window
    // opens and where the application's window already is.
    FormLayout layout(dpiOfWindow(application.handle()));
    const SIZE frame = layout.frame();
    window_ = ::CreateWindowExW(kFormExStyle, kWindowClass, texts::kFormCaption, kFormStyle,
                                (::GetSystemMetrics(SM_CXSCREEN) - frame.cx) / 2,
                                (::GetSystemMetrics(SM_CYSCREEN) - frame.cy) / 2, frame.cx, frame.cy,
                                application.handle(), nullptr, application.instance(), this);
    throwLastErrorIf(!window_);
    int id = 100;  // the controls' ids, in the table's order
    for (const ControlLayout& control : kLayout) {
        // Multi-line, for "(installée)" under a version's name.
        const DWORD style = control.onClick ? WS_TABSTOP | BS_PUSHBUTTON | BS_MULTILINE : SS_LEFT;
        this->*control.control = layout.create(window_, control.windowClass, style, control.design,
                                               id++, application_.instance());
    }
    savedFocus_.set(Button1);
    font_ = layout.takeFont();
    try {
        FormCreate(this);
    } catch (const std::exception& failure) {
        // Shown, then the window comes up all the same, not configured.
        application_.showFailure(failure);
    }
    ::PostMessageW(window_, kLookAtFolder, 0, 0);
}

// Moved to a monitor of another resolution (or its scale changed): the same
// window, drawn afresh at that resolution, at the corner Windows suggests.
void TForm1::onDpiChanged(UINT dpi, const RECT& suggested)
{
    FormLayout layout(dpi);
    for (const ControlLayout& control : kLayout)
        layout.moveTo(this->*control.control, control.design);
    if (toolTip_)
        toolTip_->setFont(layout.font());
    fitFormAt(window_, layout, suggested);
    // The controls have let go of the old font: it can go now.
    font_ = layout.takeFont();
    ::InvalidateRect(window_, nullptr, TRUE);
}

void TForm1::Close() { ::DestroyWindow(window_); }

void TForm1::Button1Click(TForm1*)
{
    configureGameFolder(*this);
    showGameFolder();
    showInstalledVersion();
}

void TForm1::FormCreate(TForm1*)
{
    ensureSettingsKey();
    loadGameFolder();
}

void TForm1::Button2Click(TForm1*) { chooseVersion(true); }

bool TForm1::versionA(bool IsVersionA)
{
    // With no folder yet, the found game or the configuration comes first,
    // and the window's work ends there unless the found game was taken.
    if (!haveGameFolder(*this))
        return true;
    return installOfferingAdministrator(IsVersionA, GameFolder, *this, application_, window_, true)
        .closesWindow;
}

void TForm1::Button3Click(TForm1*) { chooseVersion(false); }

// The window ends once a version is installed; when it stays, the switch
// failed and the folder was left as it was, but it is looked at again all the
// same: the player may have changed it meanwhile, and in the rare case where
// the client could not be put back, the mark must not claim a version.
void TForm1::chooseVersion(bool isVersionA)
{
    bool done = false;
    try {
        done = versionA(isVersionA);
    } catch (...) {
        showGameFolder();  // the found game's folder may have been stored
        showInstalledVersion();
        throw;
    }
    if (done) {
        Close();
    } else {
        showGameFolder();
        showInstalledVersion();
    }
}

void TForm1::showInstalledVersion()
{
    const InstalledVersion installed = installedVersion(GameFolder);
    ::SetWindowTextW(Button2, installed == InstalledVersion::A ? texts::kButtonVersionAInstalled
                                                               : texts::kButtonVersionA);
    ::SetWindowTextW(Button3, installed == InstalledVersion::B ? texts::kButtonVersionBInstalled
                                                               : texts::kButtonVersionB);
}

void TForm1::showGameFolder()
{
    if (toolTip_)
        toolTip_->setText(texts::gameFolderTip(GameFolder));
}

void TForm1::Button4Click(TForm1*) { showMessage(texts::kUsageHint); }

void TForm1::showMessage(const std::wstring& text) { application_.showMessage(text); }

std::optional<std::wstring> TForm1::chooseFile(const std::wstring& startFolder)
{
    return OpenDialog1.Execute(window_, startFolder);
}

bool TForm1::askYesNo(const std::wstring& text) { return application_.askYesNo(text); }

std::wstring TForm1::runSwitch(const SwitchRun& run)
{
    SwitchWaits waits(this);
    switchWaits_ = &waits;
    savedFocus_.keep(window_);
    switchLook_.emplace(window_, std::initializer_list<HWND>{Button1, Button2, Button3, Button4},
                        waits);
    try {
        std::wstring text = runBesideTheWindow(run, waits, window_);
        // The buttons stay disabled: the window closes once the success box
        // is dismissed.
        endSwitch(false);
        return text;
    } catch (...) {
        endSwitch(true);
        // Closed while the switch had changed nothing, but it failed before
        // it met a wait: nothing to tell either.
        if (closeAsked_ && !waits.changedFiles())
            throw SwitchCancelled();
        throw;
    }
}

void TForm1::endSwitch(bool windowStays)
{
    switchWaits_ = nullptr;
    switchLook_->end(windowStays);
    switchLook_.reset();
    if (windowStays && ::GetActiveWindow() == window_)
        savedFocus_.giveBack();
}

void TForm1::awaitedChanged() { ::PostMessageW(window_, kAwaitedChanged, 0, 0); }

void TForm1::showFailure(const std::exception& failure) { application_.showFailure(failure); }

LRESULT TForm1::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (switchLook_ && switchLook_->handleMessage(message, wParam, result))
        return result;
    switch (message) {
    case WM_NCCREATE:
        onNcCreate(window);
        break;
    case WM_NCDESTROY:
        window_ = nullptr;
        break;
    case WM_CLOSE:
        if (onClose())
            return 0;
        break;
    case WM_QUERYENDSESSION:
        // Once the switch may have changed a file, Windows is asked to wait.
        return sessionMayEnd();
    case WM_ENDSESSION:
        onEndSession(wParam, lParam);
        return 0;
    case WM_COMMAND:
        onCommand(wParam, lParam);
        return 0;
    case WM_CTLCOLORSTATIC:
        return onColorStatic(reinterpret_cast<HDC>(wParam));
    case kLookAtFolder:
        onLookAtFolder();
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE)
            savedFocus_.keep(window_);
        else
            savedFocus_.giveBack();
        return 0;
    case kDpiChangedMessage:
        onDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    case kGetDpiScaledSizeMessage:
        // Asked before the move: the exact size the layout takes at the new
        // resolution, so that Windows' suggestion fits it.
        *reinterpret_cast<SIZE*>(lParam) = FormLayout(static_cast<UINT>(wParam)).frame();
        return TRUE;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// Known from here on, before CreateWindowExW returns: the messages of the
// window's creation are handled with it.
void TForm1::onNcCreate(HWND window)
{
    window_ = window;
    scaleNonClientArea(window);
}

// While a switch runs: it stops if it has changed nothing yet, and the window
// closes then without a word; else the window closes once the switch has
// ended and its box is dismissed.
bool TForm1::onClose()
{
    if (!switchWaits_)
        return false;
    closeAsked_ = true;
    switchWaits_->cancel();
    return true;
}

// The session ends: the switch, if one runs, is cancelled as a close does
// while it has changed nothing, and the window closes then without a word;
// this returns once it has ended, since Windows may end the process as soon
// as this returns. The session goes on: so does the switch.
void TForm1::onEndSession(WPARAM ending, LPARAM reason)
{
    if (ending && switchWaits_)
        closeAsked_ = true;
    onSessionEnding(ending != FALSE, reason);
}

void TForm1::onCommand(WPARAM wParam, LPARAM lParam)
{
    if (lParam)
        onClick(reinterpret_cast<HWND>(lParam));
    else if (LOWORD(wParam) == IDOK)
        onClick(::GetFocus());  // Enter, on whichever button has the focus
}

void TForm1::onClick(HWND control)
{
    // A click that comes through while the switch runs (its buttons are
    // disabled, but a message can still be sent) waits for nothing.
    if (switchWaits_)
        return;
    for (const ControlLayout& layout : kLayout) {
        if (layout.onClick && this->*layout.control == control) {
            try {
                (this->*layout.onClick)(this);
            } catch (const SwitchCancelled&) {
                // Closed while the switch waited: nothing written, nothing to tell.
            } catch (const std::exception& failure) {
                showFailure(failure);
            }
            // Told first, then closed.
            if (closeAsked_)
                Close();
            return;
        }
    }
}

// The labels: the window's text on the button face, as the window's own
// background.
LRESULT TForm1::onColorStatic(HDC dc)
{
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
}

// Once the window is up (kLookAtFolder): the version the folder holds, and
// the folder in the buttons' tool tip.
void TForm1::onLookAtFolder()
{
    ::UpdateWindow(window_);  // painted first: the look may read 2 MB
    showInstalledVersion();
    try {
        toolTip_.emplace(window_, std::initializer_list<HWND>{Button2, Button3, Button1},
                         font_.get());
    } catch (const Error&) {
        // Without COMCTL32's tool tips the window works as before; a box at
        // every start would say less than the missing tip.
        return;
    }
    showGameFolder();
}


}  // namespace kestrune
