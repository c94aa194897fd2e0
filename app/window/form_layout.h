// The main window's geometry at any resolution. The form is designed at 96
// dpi with a font whose "0" is 13 pixels high; at another resolution, or
// with a larger font setting, every place and size is scaled by the height
// of "0" in the font made for that resolution, and the frame is the one
// Windows draws there. The controls themselves, and which place is whose,
// belong to the form (Unit1).
#pragma once

#include "unique.h"

#include <windows.h>

#include <utility>

namespace kestrune {

// The form's frame: a caption and a close box, no resizing.
inline constexpr DWORD kFormStyle = WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS;
inline constexpr DWORD kFormExStyle = WS_EX_TOOLWINDOW;

// The size of a text drawn in font, on the screen; empty when it cannot be
// measured.
SIZE textSize(HFONT font, const wchar_t* text);

// A control's place in design pixels. A label's size is its caption's, in
// the font of the moment.
struct ControlDesign {
    const wchar_t* caption;
    int left, top, width, height;
    bool sizedByCaption;
};

// The form's font and scale for one resolution.
class FormLayout {
public:
    explicit FormLayout(UINT dpi);

    HFONT font() const { return font_.get(); }
    // Lets go of the font, for the window that keeps it while its controls
    // use it.
    unique_hfont takeFont() { return std::move(font_); }
    // Where the control goes in the client area.
    RECT place(const ControlDesign& design) const;
    SIZE client() const { return {scale(kDesignClient.cx), scale(kDesignClient.cy)}; }
    // The whole window around the client area, with the frame drawn at dpi.
    SIZE frame() const;
    // A visible child control of parent, in the form's font, at its place.
    HWND create(HWND parent, const wchar_t* windowClass, DWORD style, const ControlDesign& design,
                int id, HINSTANCE instance) const;
    // A control made at another resolution, given this one's font and place.
    void moveTo(HWND control, const ControlDesign& design) const;

private:
    static constexpr SIZE kDesignClient = {233, 97};
    int scale(int design) const;

    UINT dpi_;
    unique_hfont font_;
    int textHeight_;
};

// The form moved to a monitor of another resolution: its size from the
// layout (client area included), at the corner Windows suggests.
void fitFormAt(HWND form, const FormLayout& layout, const RECT& suggested);

}  // namespace kestrune
