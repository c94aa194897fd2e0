// The system's file-open dialog, as the main window and the command line
// both show it.
#pragma once

#include "unique.h"

#include <windows.h>

#include <optional>
#include <string>

namespace kestrune {

// The system's file-open dialog; it offers the last confirmed file and
// filter entry again the next time it opens in the same run, else ET.exe in
// the folder it is given.
class TOpenDialog {
public:
    // The chosen full file name, or nothing when cancelled. It opens in
    // startFolder unless empty (then where the system chooses).
    std::optional<std::wstring> Execute(HWND owner, const std::wstring& startFolder);

private:
    std::wstring fileName_;
    DWORD filterIndex_ = 1;
    unique_hmodule comdlg32_;
};

}  // namespace kestrune
