// The tool tip of the buttons that write into the game folder: which folder
// a click writes into, in sight before the click.
#pragma once

#include "unique.h"

#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace kestrune {

class FolderToolTip {
public:
    // The system's standard tool tip (its delays, shown on hovering) over
    // each of the buttons, in the window's font. COMCTL32 is loaded here
    // rather than imported, so the window is shown before it is loaded; it
    // then stays for the run, since it subclasses the buttons.
    FolderToolTip(HWND owner, std::initializer_list<HWND> buttons, HFONT font);
    FolderToolTip(const FolderToolTip&) = delete;
    FolderToolTip& operator=(const FolderToolTip&) = delete;

    // The text of every button's tip.
    void setText(const std::wstring& text);
    // Another font, for another resolution: sent before the old one goes.
    void setFont(HFONT font);

private:
    unique_hwnd window_;
    HWND owner_;
    std::vector<HWND> buttons_;
};

}  // namespace kestrune
