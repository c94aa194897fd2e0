#include "window/form_layout.h"

#include "error.h"
#include "window/monitor_dpi.h"


namespace kestrune {

namespace {

constexpr int kDesignDpi = 96;
constexpr int kDesignFontHeight = -11;
constexpr int kDesignTextHeight = 13;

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

FormLayout::FormLayout(UINT dpi)
    : dpi_(dpi), font_(createFormFont(dpi)), textHeight_(textSize(font_.get(), L"0").cy)
{
    if (textHeight_ <= 0)
        textHeight_ = kDesignTextHeight;
}

int FormLayout::scale(int design) const
{
    return textHeight_ == kDesignTextHeight ? design
                                            : ::MulDiv(design, textHeight_, kDesignTextHeight);
}

RECT FormLayout::place(const ControlDesign& design) const
{
    SIZE size{scale(design.width), scale(design.height)};
    if (design.sizedByCaption)
        size = textSize(font_.get(), design.caption);
    const POINT topLeft{scale(design.left), scale(design.top)};
    return {topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy};
}

HWND FormLayout::create(HWND parent, const wchar_t* windowClass, DWORD style,
                        const ControlDesign& design, int id, HINSTANCE instance) const
{
    const RECT at = place(design);
    const HWND control = ::CreateWindowExW(
        0, windowClass, design.caption, WS_CHILD | WS_VISIBLE | style, at.left, at.top,
        at.right - at.left, at.bottom - at.top, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    throwLastErrorIf(!control);
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    return control;
}

void FormLayout::moveTo(HWND control, const ControlDesign& design) const
{
    const RECT at = place(design);
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    ::SetWindowPos(control, nullptr, at.left, at.top, at.right - at.left, at.bottom - at.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

SIZE FormLayout::frame() const { return frameSizeAround(client(), kFormStyle, kFormExStyle, dpi_); }

// Its size comes from the layout, not from the suggestion: Windows 8.1 and 10
// before 1607 suggest the old window scaled in proportion, frame included,
// while the frame does not scale, which would clip the bottom buttons or
// leave the client area too tall. From 1703 Windows suggest the layout's own
// size (WM_GETDPISCALEDSIZE), so nothing changes there.
void fitFormAt(HWND form, const FormLayout& layout, const RECT& suggested)
{
    const SIZE client = layout.client();
    const SIZE size = layout.frame();
    ::SetWindowPos(form, nullptr, suggested.left, suggested.top, size.cx, size.cy,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    // The frame drawn may still differ from the one computed for that DPI
    // (Wine draws it at the system's): the client area is what must fit.
    RECT inside;
    if (::GetClientRect(form, &inside) && (inside.right != client.cx || inside.bottom != client.cy))
        ::SetWindowPos(form, nullptr, 0, 0, size.cx + client.cx - inside.right,
                       size.cy + client.cy - inside.bottom,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace kestrune
