#include "window/open_dialog.h"

#include "process/system_library.h"
#include "texts.h"

#include <commdlg.h>

#include <vector>

namespace kestrune {

std::optional<std::wstring> TOpenDialog::Execute(HWND owner, const std::wstring& startFolder)
{
    // COMDLG32 brings the shell and its controls with it: loaded when the
    // dialog is first wanted, so that a start that never opens it does not
    // pay for them.
    if (!comdlg32_)
        comdlg32_ = loadSystemLibrary(L"comdlg32.dll");
    const auto getOpenFileName =
        systemFunction<decltype(&::GetOpenFileNameW)>(comdlg32_.get(), "GetOpenFileNameW");

    // Room for the longest path Windows knows, not just MAX_PATH.
    std::vector<wchar_t> file(32768, L'\0');
    // The game's file proposed, so that one click on "Ouvrir" confirms the
    // folder the dialog opens in.
    (fileName_.empty() ? std::wstring(L"ET.exe") : fileName_).copy(file.data(), file.size() - 1);

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = texts::kOpenFilter;
    dialog.nFilterIndex = filterIndex_;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrInitialDir = startFolder.empty() ? nullptr : startFolder.c_str();
    // Only an existing file will do: the folder of a mistyped name would be
    // stored and the game written into it. The system warns and keeps the
    // dialog open. Our current folder stays where it was, out of the game's.
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_FILEMUSTEXIST |
                   OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    if (!getOpenFileName(&dialog))
        return std::nullopt;
    fileName_ = file.data();
    filterIndex_ = dialog.nFilterIndex;
    return fileName_;
}

}  // namespace kestrune
