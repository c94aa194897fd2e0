// The application object: its title and icon, the hidden owner window that
// carries the taskbar button, and the two boxes every part of the program
// uses to speak to the player.
#pragma once

#include "boxes.h"
#include "unique.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace kestrune {

class TApplication final : public Boxes {
public:
    explicit TApplication(HINSTANCE instance);
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    HINSTANCE instance() const { return instance_; }
    HWND handle() const { return window_.get(); }

    // Informational box: no icon, a single OK, centred on the screen.
    void showMessage(const std::wstring& text) override;
    // Error box: the failure's text, given a full stop unless it already ends
    // in one (or in anything that sorts before it), with the error icon.
    void showError(const std::wstring& text) override;
    // The error box's text, then the offer to retry as administrator: Yes
    // (the default) or No.
    bool askRetryAsAdministrator(const std::wstring& failure) override;

    // A question, without an icon: Yes (the default) or No.
    bool askYesNo(const std::wstring& text);

    // Shows the main window and runs the message loop until it is destroyed.
    void run(HWND mainWindow);

    // For the window procedure (window_procedure.h).
    LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    int modalBox(const std::wstring& text, UINT flags);
    // The window's messages, one handler each.
    void onClose();
    // The session's end (session/session_end.h).
    LRESULT onQueryEndSession(WPARAM wParam, LPARAM lParam);
    void onEndSession(WPARAM ending, LPARAM lParam);
    void onActivate(WPARAM wParam);

    HINSTANCE instance_;
    std::wstring title_;
    HICON icon_;
    unique_hwnd window_;
    HWND mainWindow_ = nullptr;
};

// "kestrune.exe" gives "kestrune", "SELECTEUR.V2.EXE" gives "Selecteur": the
// file name up to its first dot, lower case after the first character.
std::wstring titleFromExecutableName(std::wstring_view path);

}  // namespace kestrune
