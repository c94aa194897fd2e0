#include "window/Unit1.h"

#include "administrator/retry_as_administrator.h"
#include "error.h"
#include "folder/first_start.h"
#include "folder/game_folder.h"
#include "folder/settings_key.h"
#include "private_messages.h"
#include "session_end.h"
#include "texts.h"
#include "versions/installed_version.h"
#include "window/application.h"
#include "window/monitor_dpi.h"
#include "window/switch_thread.h"
#include "window/window_procedure.h"
#include "window_class.h"

namespace kestrune {

namespace {

constexpr wchar_t kWindowClass[] = L"TForm1";
constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS;
constexpr DWORD kExStyle = WS_EX_TOOLWINDOW;

// Designed at 96 dpi with a font whose "0" is 13 pixels high.
constexpr int kDesignDpi = 96;
constexpr int kDesignFontHeight = -11;
constexpr int kDesignTextHeight = 13;
constexpr SIZE kDesignClient = {233, 97};

struct ControlLayout {
    HWND TForm1::*control;
    const wchar_t* windowClass;
    const wchar_t* caption;
    int left, top, width, height;  // a label's size comes from its caption
    void (TForm1::*onClick)(TForm1*);
};

// Created in this order, which is also the tab order of the buttons.
const ControlLayout kLayout[] = {
    {&TForm1::Button1, L"BUTTON", texts::kButtonConfigure, 8, 64, 185, 25, &TForm1::Button1Click},
    {&TForm1::Button2, L"BUTTON", texts::kButtonVersionA, 8, 16, 105, 41, &TForm1::Button2Click},
    {&TForm1::Button3, L"BUTTON", texts::kButtonVersionB, 120, 16, 105, 41, &TForm1::Button3Click},
    {&TForm1::Button4, L"BUTTON", texts::kButtonHelp, 200, 64, 25, 25, &TForm1::Button4Click},
    {&TForm1::Label1, L"STATIC", texts::kLabelOld, 8, 0, 81, 13, nullptr},
    {&TForm1::Label2, L"STATIC", texts::kLabelNew, 120, 0, 95, 13, nullptr},
};
constexpr int kFirstControlId = 100;

// The window's own messages (private_messages.h): kLookAtFolder, posted at
// creation, so handled once the loop runs and the window is shown (the look
// at the folder never delays the window); kAwaitedChanged, posted by the
// switch's thread when what it waits for changes, is said in the caption
// once it has lasted kAwaitedShownAfterMs, by this timer.
constexpr UINT_PTR kAwaitedTimer = 1;

// The size of a text drawn in the window's font, on the screen.
SIZE textSize(HFONT font, const wchar_t* text)
{
    SIZE size{};
    const unique_screen_dc dc(::GetDC(nullptr));
    if (!dc)
        return size;
    const HGDIOBJ previous = ::SelectObject(dc.get(), font);
    ::GetTextExtentPoint32W(dc.get(), text, lstrlenW(text), &size);
    ::SelectObject(dc.get(), previous);
    return size;
}

}  // namespace

// Scales design pixels by the height of "0" in the window's font, as a
// larger font setting calls for.
class Scaler {
public:
    explicit Scaler(HFONT font) : textHeight_(textSize(font, L"0").cy)
    {
        if (textHeight_ <= 0)
            textHeight_ = kDesignTextHeight;
    }
    int operator()(int design) const
    {
        return textHeight_ == kDesignTextHeight ? design
                                                : ::MulDiv(design, textHeight_, kDesignTextHeight);
    }
    SIZE client() const { return {(*this)(kDesignClient.cx), (*this)(kDesignClient.cy)}; }

private:
    int textHeight_;
};

namespace {

// A control's place in the client area, from the layout table at the scale
// of the window's font.
RECT placeOf(const ControlLayout& layout, const Scaler& scale, HFONT font)
{
    SIZE size{scale(layout.width), scale(layout.height)};
    if (!layout.onClick)
        size = textSize(font, layout.caption);
    const POINT topLeft{scale(layout.left), scale(layout.top)};
    return {topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy};
}

// The design font, sized for the resolution the window is drawn at.
unique_hfont createFormFont(UINT dpi)
{
    const int height = dpi == kDesignDpi ? kDesignFontHeight
                                         : ::MulDiv(kDesignFontHeight, static_cast<int>(dpi), kDesignDpi);
    unique_hfont font(::CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                    DEFAULT_PITCH | FF_DONTCARE, L"MS Sans Serif"));
    throwLastErrorIf(!font);
    return font;
}

}  // namespace

TForm1::TForm1(TApplication& application) : application_(application)
{
    registerWindowClass(application.instance(), kWindowClass, windowProcedure<TForm1>,
                        {.cursor = ::LoadCursorW(nullptr, IDC_ARROW),
                         .background = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)});
    // Laid out for the monitor in the middle of the screen, where the window
    // opens and where the application's window already is.
    const UINT dpi = dpiOfWindow(application.handle());
    font_ = createFormFont(dpi);
    const Scaler scale(font_.get());
    const SIZE frame = frameSizeAround(scale.client(), kStyle, kExStyle, dpi);
    window_ = ::CreateWindowExW(kExStyle, kWindowClass, texts::kFormCaption, kStyle,
                                (::GetSystemMetrics(SM_CXSCREEN) - frame.cx) / 2,
                                (::GetSystemMetrics(SM_CYSCREEN) - frame.cy) / 2, frame.cx, frame.cy,
                                application.handle(), nullptr, application.instance(), this);
    throwLastErrorIf(!window_);
    createControls(scale);

    try {
        FormCreate(this);
    } catch (const std::exception& failure) {
        // Shown, then the window comes up all the same, not configured.
        application_.showFailure(failure);
    }
    ::PostMessageW(window_, kLookAtFolder, 0, 0);
}

void TForm1::createControls(const Scaler& scale)
{
    int id = kFirstControlId;
    for (const ControlLayout& layout : kLayout) {
        const bool isButton = layout.onClick != nullptr;
        // Multi-line, for "(installée)" under a version's name.
        const DWORD style = WS_CHILD | WS_VISIBLE |
                            (isButton ? WS_TABSTOP | BS_PUSHBUTTON | BS_MULTILINE : SS_LEFT);
        const RECT place = placeOf(layout, scale, font_.get());
        const HWND control = ::CreateWindowExW(
            0, layout.windowClass, layout.caption, style, place.left, place.top,
            place.right - place.left, place.bottom - place.top, window_,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id++)), application_.instance(), nullptr);
        throwLastErrorIf(!control);
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
        this->*layout.control = control;
    }
    savedFocus_ = Button1;
}

void TForm1::layOut(UINT dpi)
{
    unique_hfont font = createFormFont(dpi);
    const Scaler scale(font.get());
    for (const ControlLayout& layout : kLayout) {
        const HWND control = this->*layout.control;
        const RECT place = placeOf(layout, scale, font.get());
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
        ::SetWindowPos(control, nullptr, place.left, place.top, place.right - place.left,
                       place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (toolTip_)
        toolTip_->setFont(font.get());
    // The controls have let go of the old font: it can go now.
    font_ = std::move(font);
    ::InvalidateRect(window_, nullptr, TRUE);
}

// Moved to a monitor of another resolution (or its scale changed): the same
// window, drawn afresh at that resolution, at the corner Windows suggests.
// Its size comes from the layout, not from the suggestion: Windows 8.1 and 10
// before 1607 suggest the old window scaled in proportion, frame included,
// while the frame does not scale, which would clip the bottom buttons or
// leave the client area too tall. From 1703 Windows suggest the layout's own
// size (WM_GETDPISCALEDSIZE below), so nothing changes there.
void TForm1::onDpiChanged(UINT dpi, const RECT& suggested)
{
    layOut(dpi);
    const SIZE client = Scaler(font_.get()).client();
    const SIZE size = frameSizeAround(client, kStyle, kExStyle, dpi);
    ::SetWindowPos(window_, nullptr, suggested.left, suggested.top, size.cx, size.cy,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    // The frame drawn may still differ from the one computed for that DPI
    // (Wine draws it at the system's): the client area is what must fit.
    RECT inside;
    if (::GetClientRect(window_, &inside) && (inside.right != client.cx || inside.bottom != client.cy))
        ::SetWindowPos(window_, nullptr, 0, 0, size.cx + client.cx - inside.right,
                       size.cy + client.cy - inside.bottom,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Asked before the move: the exact size the layout takes at the new
// resolution, so that Windows' suggestion fits it.
void TForm1::onGetDpiScaledSize(UINT dpi, SIZE& size)
{
    const unique_hfont font = createFormFont(dpi);
    size = frameSizeAround(Scaler(font.get()).client(), kStyle, kExStyle, dpi);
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
    beginSwitch(waits);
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

void TForm1::beginSwitch(SwitchWaits& waits)
{
    switchWaits_ = &waits;
    const HWND focus = ::GetFocus();
    if (focus && ::IsChild(window_, focus))
        savedFocus_ = focus;
    enableButtons(false);
    // The working-in-background arrow; WM_SETCURSOR keeps it there.
    setCursorIfOver(IDC_APPSTARTING);
}

void TForm1::endSwitch(bool windowStays)
{
    switchWaits_ = nullptr;
    ::KillTimer(window_, kAwaitedTimer);
    ::SetWindowTextW(window_, texts::kFormCaption);
    if (windowStays) {
        enableButtons(true);
        if (::GetActiveWindow() == window_ && savedFocus_)
            ::SetFocus(savedFocus_);
    }
    setCursorIfOver(IDC_ARROW);
}

void TForm1::enableButtons(bool enable)
{
    for (const HWND button : {Button1, Button2, Button3, Button4})
        ::EnableWindow(button, enable);
}

// At once, when the pointer is over the window: Windows would set it only
// once the pointer moves.
void TForm1::setCursorIfOver(const wchar_t* cursor)
{
    POINT pointer;
    if (::GetCursorPos(&pointer) && ::GetAncestor(::WindowFromPoint(pointer), GA_ROOT) == window_)
        ::SetCursor(::LoadCursorW(nullptr, cursor));
}

void TForm1::awaitedChanged() { ::PostMessageW(window_, kAwaitedChanged, 0, 0); }

void TForm1::onAwaitedChanged()
{
    if (!switchWaits_)
        return;  // told after its switch had ended
    ::KillTimer(window_, kAwaitedTimer);
    ::SetWindowTextW(window_, texts::kFormCaption);
    if (switchWaits_->awaited().kind != Awaited::Kind::Nothing)
        ::SetTimer(window_, kAwaitedTimer, kAwaitedShownAfterMs, nullptr);
}

void TForm1::showAwaited()
{
    ::KillTimer(window_, kAwaitedTimer);
    if (!switchWaits_)
        return;
    const Awaited awaited = switchWaits_->awaited();
    switch (awaited.kind) {
    case Awaited::Kind::File:
        ::SetWindowTextW(window_, texts::waitingForFileCaption(awaited.fileName).c_str());
        break;
    case Awaited::Kind::OtherSwitch:
        ::SetWindowTextW(window_, texts::kWaitingForOtherSwitchCaption);
        break;
    case Awaited::Kind::Nothing:
        break;
    }
}

void TForm1::showFailure(const std::exception& failure) { application_.showFailure(failure); }

LRESULT TForm1::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
        onNcCreate(window);
        break;
    case WM_NCDESTROY:
        onNcDestroy();
        break;
    case WM_CLOSE:
        if (onClose())
            return 0;
        break;
    case WM_QUERYENDSESSION:
        return onQueryEndSession();
    case WM_ENDSESSION:
        onEndSession(wParam);
        return 0;
    case WM_SETCURSOR:
        if (onSetCursor())
            return TRUE;
        break;
    case kAwaitedChanged:
        onAwaitedChanged();
        return 0;
    case WM_TIMER:
        if (onTimer(wParam))
            return 0;
        break;
    case WM_COMMAND:
        onCommand(wParam, lParam);
        return 0;
    case WM_CTLCOLORSTATIC:
        return onColorStatic(reinterpret_cast<HDC>(wParam));
    case kLookAtFolder:
        onLookAtFolder();
        return 0;
    case WM_ACTIVATE:
        onActivate(wParam);
        return 0;
    case kDpiChangedMessage:
        onDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    case kGetDpiScaledSizeMessage:
        onGetDpiScaledSize(static_cast<UINT>(wParam), *reinterpret_cast<SIZE*>(lParam));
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

void TForm1::onNcDestroy() { window_ = nullptr; }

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

// A logoff or a restart while the switch has changed nothing yet holds back
// its first change; once it may have changed a file, Windows is asked to
// wait (session_end.h).
LRESULT TForm1::onQueryEndSession() { return sessionMayEnd(); }

// The session ends: the switch, if one runs, is cancelled as a close does
// while it has changed nothing, and the window closes then without a word;
// this returns once it has ended, since Windows may end the process as soon
// as this returns. The session goes on: so does the switch.
void TForm1::onEndSession(WPARAM ending)
{
    if (ending && switchWaits_)
        closeAsked_ = true;
    onSessionEnding(ending != FALSE);
}

// The working-in-background arrow while a switch runs, as beginSwitch set it.
bool TForm1::onSetCursor()
{
    if (!switchWaits_)
        return false;
    ::SetCursor(::LoadCursorW(nullptr, IDC_APPSTARTING));
    return true;
}

bool TForm1::onTimer(UINT_PTR id)
{
    if (id != kAwaitedTimer)
        return false;
    showAwaited();
    return true;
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

// The focus goes back to the button that had it when the window is
// activated again (after a message box, or from another program).
void TForm1::onActivate(WPARAM wParam)
{
    if (LOWORD(wParam) == WA_INACTIVE) {
        const HWND focus = ::GetFocus();
        if (focus && ::IsChild(window_, focus))
            savedFocus_ = focus;
    } else if (savedFocus_) {
        ::SetFocus(savedFocus_);
    }
}

}  // namespace kestrune
