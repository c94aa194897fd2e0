#include "window/folder_tool_tip.h"

#include "error.h"
#include "process/system_library.h"

#include <commctrl.h>

namespace kestrune {

namespace {

TTTOOLINFOW toolFor(HWND owner, HWND button, const wchar_t* text)
{
    TTTOOLINFOW tool{};
    // The size COMCTL32 5 knows: without a manifest asking for version 6,
    // that is the one loaded, and it refuses a larger structure.
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    // The button itself is the tool: the tip follows it wherever the layout
    // puts it, and the tool tip watches the pointer on it by itself.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = owner;
    tool.uId = reinterpret_cast<UINT_PTR>(button);
    tool.lpszText = const_cast<wchar_t*>(text);
    return tool;
}

HMODULE comctl32()
{
    static const unique_hmodule module = loadSystemLibrary(L"comctl32.dll");
    return module.get();
}

}  // namespace

FolderToolTip::FolderToolTip(HWND owner, std::initializer_list<HWND> buttons, HFONT font)
    : owner_(owner), buttons_(buttons)
{
    const auto initCommonControls =
        systemFunction<decltype(&::InitCommonControlsEx)>(comctl32(), "InitCommonControlsEx");
    const INITCOMMONCONTROLSEX classes{sizeof classes, ICC_WIN95_CLASSES};
    throwLastErrorIf(!initCommonControls(&classes));

    // Shown whether or not the window is active; an "&" of a folder's name
    // is shown as it is, not as an underline.
    window_.reset(::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                    WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                                    reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(owner, GWLP_HINSTANCE)),
                                    nullptr));
    throwLastErrorIf(!window_);
    setFont(font);
    for (const HWND button : buttons_) {
        TTTOOLINFOW tool = toolFor(owner_, button, L"");
        if (!::SendMessageW(window_.get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)))
            throwSystemError(ERROR_INVALID_WINDOW_HANDLE);
    }
}

void FolderToolTip::setText(const std::wstring& text)
{
    for (const HWND button : buttons_) {
        TTTOOLINFOW tool = toolFor(owner_, button, text.c_str());
        ::SendMessageW(window_.get(), TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void FolderToolTip::setFont(HFONT font)
{
    ::SendMessageW(window_.get(), WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

}  // namespace kestrune
