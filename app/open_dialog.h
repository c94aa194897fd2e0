// The system's file-open dialog, as the main window and the command line
// both show it.
#pragma once

#include "unique.h"

#include <windows.h>

#include <optional>
#include <string>

namespace kestrune {

// The system's file-open dialog; it offers the last confirmed file and
// filter entry again the next time it opens in the same run.
class TOpenDialog {
public:
    // The chosen full file name, or nothing when cancelled.
    std::optional<std::wstring> Execute(HWND owner);

private:
    std::wstring fileName_;
    DWORD filterIndex_ = 1;
    unique_hmodule comdlg32_;
};

}  // namespace kestrune
