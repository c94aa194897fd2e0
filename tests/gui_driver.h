// Drives the real kestrune.exe from another process, as a player would:
// finds its windows, presses its buttons, reads and answers its boxes and
// its file dialog. Every wait is bounded and fails the test when it runs out.
#pragma once

#include "unique.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrune::test {

struct BoxContent {
    std::wstring caption;
    std::wstring text;
    bool hasIcon = false;
    std::vector<std::wstring> buttons;
    bool centredOnScreen = false;
};

std::wstring windowText(HWND window);
std::wstring windowClass(HWND window);
// A control's rectangle in its parent's client coordinates.
RECT childRect(HWND control);

// Whether the condition becomes true within the time a program takes to
// react to a click (5 s at most).
bool eventually(const std::function<bool()>& condition);

class RunningProgram {
public:
    explicit RunningProgram(const std::wstring& exe);
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;
    ~RunningProgram();  // ends the program if a test left it running

    // The main window, once it is shown.
    HWND mainWindow();
    HWND button(const std::wstring& caption);
    HWND focus();
    void click(const std::wstring& caption);
    void pressKey(HWND target, WORD key);
    void closeMainWindow();

    // The message box now shown (waits for it).
    BoxContent box();
    // Presses OK in the box and waits until it is gone.
    void dismissBox();
    BoxContent readAndDismissBox();

    // The file-open dialog now shown (waits for it).
    HWND fileDialog();
    std::wstring fileDialogName();
    int fileDialogFilterIndex();  // 0-based
    void selectFileDialogFilter(int index);
    void confirmFileDialog(const std::wstring& fileName);
    void cancelFileDialog();

    bool hasExited(DWORD timeoutMs);
    DWORD exitCode(DWORD timeoutMs = 10000);

private:
    HWND waitForWindow(bool (*matches)(HWND), const char* what);
    HWND find(bool (*matches)(HWND), const char* what);
    std::string describeWindows();
    void waitUntilGone(HWND window, const char* what);

    unique_handle process_;
    DWORD processId_ = 0;
    DWORD threadId_ = 0;
};

}  // namespace kestrune::test
