// The main window: two labels, four buttons and the file-open dialog. A
// switch started from it runs beside its thread, which goes on answering:
// the buttons are disabled meanwhile, the caption says what the switch waits
// for, and a close or the session's end cancels it while it has changed
// nothing.
#pragma once

#include "prompts.h"
#include "switch/switch_waits.h"
#include "unique.h"
#include "window/folder_tool_tip.h"
#include "window/open_dialog.h"
#include "window/saved_focus.h"
#include "window/switch_look.h"

#include <windows.h>

#include <exception>
#include <optional>
#include <string>

namespace kestrune {

class TApplication;

class TForm1 final : public Prompts, private SwitchWaits::Watcher {
public:
    explicit TForm1(TApplication& application);
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    HWND handle() const { return window_; }
    void Close();

    // Components
    HWND Button1 = nullptr;  // "Configurer", below the versions
    HWND Button2 = nullptr;  // "Version A", marked "(installée)" when the folder holds it
    HWND Button3 = nullptr;  // "Version B", the same
    TOpenDialog OpenDialog1; // the choice of ET.exe, for "Configurer"
    HWND Button4 = nullptr;  // "?", the usage hint
    HWND Label1 = nullptr;   // "La vieille version:", over "Version A"
    HWND Label2 = nullptr;   // "La nouvelle version:", over "Version B"

    // Event handlers
    void Button1Click(TForm1* Sender);
    void FormCreate(TForm1* Sender);
    void Button2Click(TForm1* Sender);
    // True when the window's work is done: installed, or a folder was asked
    // for instead; false when the installation failed or was not retried.
    bool versionA(bool IsVersionA);
    void Button3Click(TForm1* Sender);
    void Button4Click(TForm1* Sender);

    // Prompts
    void showMessage(const std::wstring& text) override;
    std::optional<std::wstring> chooseFile(const std::wstring& startFolder) override;
    bool askYesNo(const std::wstring& text) override;
    std::wstring runSwitch(const SwitchRun& run) override;

    // For the window procedure (window_procedure.h).
    LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void showFailure(const std::exception& failure);

private:
    // Font and controls for another resolution, from the one layout table.
    void onDpiChanged(UINT dpi, const RECT& suggested);
    void chooseVersion(bool isVersionA);
    // Marks the version button of the version the folder holds, if any.
    void showInstalledVersion();
    // The folder a click writes into, in the buttons' tool tip.
    void showGameFolder();
    // The window's messages, one handler each; those that return bool say
    // whether they handled it (true) or left it to DefWindowProcW (false).
    void onNcCreate(HWND window);
    bool onClose();
    void onEndSession(WPARAM ending, LPARAM reason);
    // A click, or Enter on the button that has the focus.
    void onCommand(WPARAM wParam, LPARAM lParam);
    void onClick(HWND control);
    LRESULT onColorStatic(HDC dc);
    void onLookAtFolder();
    // The switch has ended: the window as it was, the buttons back when it
    // stays.
    void endSwitch(bool windowStays);
    // SwitchWaits::Watcher, on the switch's thread: posted to the window's.
    void awaitedChanged() override;

    TApplication& application_;
    HWND window_ = nullptr;
    unique_hfont font_;
    std::optional<FolderToolTip> toolTip_;
    SavedFocus savedFocus_;
    // The waits of the switch running beside the window, if one is, and
    // the window's look meanwhile.
    SwitchWaits* switchWaits_ = nullptr;
    std::optional<SwitchLook> switchLook_;
    // Closed while a switch ran: acted on once it has ended.
    bool closeAsked_ = false;
};

}  // namespace kestrune
