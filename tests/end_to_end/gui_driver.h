// Drives the real kestrune.exe from another process, as a player would:
// finds its windows, presses its buttons, reads and answers its boxes and
// its file dialog. Every wait is bounded and fails the test when it runs out.
#pragma once

#include "support.h"
#include "unique.h"
#include "wait_bounds.h"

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
    int defaultButton = 0;  // the id of the button Enter presses
};

// How the program is started: with arguments after its name, and with the
// administrator's token (Wine's own) or its linked, limited one, as a
// player's programs run under UAC.
enum class Whose { ThisCopy, OtherCopy };

// What a message box shows.
BoxContent readBox(HWND box);

struct Start {
    std::wstring arguments;
    bool limited = false;
};

std::wstring windowText(HWND window);
std::wstring windowClass(HWND window);
// A control's rectangle in its parent's client coordinates.
RECT childRect(HWND control);

// Ends every process of this session whose image is the file exe, under any
// of its names, and waits until each has ended; returns how many there were.
// A copy that a failed test left behind (one the program started itself, or
// one whose test was ended by its timeout) would otherwise answer the next
// test's searches and hold the files it uses.
int endCopiesOf(const std::wstring& exe);

class RunningProgram {
public:
    explicit RunningProgram(const std::wstring& exe, const Start& start = {});
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;
    ~RunningProgram();  // ends the program if a test left it running

    // The main window, once it is shown.
    HWND mainWindow();
    // Whether a main window of the program exists now, shown or not, without
    // waiting: asked while a box holds the program, whether the run made one.
    bool hasMainWindow();
    // The main window's button with this caption, once it has it.
    HWND button(const std::wstring& caption);
    HWND focus();
    void click(const std::wstring& caption);
    void pressKey(HWND target, WORD key);
    void closeMainWindow();

    // The message box now shown (waits for it): this program's, or one of
    // another copy that it started (the copy run as administrator).
    BoxContent box(Whose whose = Whose::ThisCopy);
    HWND messageBox(Whose whose = Whose::ThisCopy);
    // Presses OK in the box and waits until it is gone.
    void dismissBox(Whose whose = Whose::ThisCopy);
    BoxContent readAndDismissBox(Whose whose = Whose::ThisCopy);
    // Presses a button of the box now shown (IDYES, IDNO...).
    void answerBox(int buttonId);

    // The file-open dialog now shown (waits for it).
    HWND fileDialog();
    std::wstring fileDialogName();
    int fileDialogFilterIndex();  // 0-based
    void selectFileDialogFilter(int index);
    // Types the name and presses the dialog's OK, as a player would; the
    // dialog may then refuse it with a box of its own and stay.
    void typeInFileDialog(const std::wstring& fileName);
    // The same, and waits until the dialog has taken the name and closed.
    void confirmFileDialog(const std::wstring& fileName);
    void cancelFileDialog();
    // Presses the dialog's OK on the name it proposes, untouched, and waits
    // until it has taken it and closed.
    void acceptFileDialog();

    // Moves the pointer off the program's windows, then onto the control, as
    // a player hovers it; the text of the tool tip then shown.
    std::wstring toolTipOver(HWND control);
    // The program's tool tip window, shown or not (waits until it exists).
    HWND toolTip();

    // Sends a message whose lParam points to a rectangle, as Windows sends
    // WM_DPICHANGED: the rectangle lies in memory mapped into the program.
    LRESULT sendWithRect(HWND window, UINT message, WPARAM wParam, const RECT& rect);

    // Whether the main window answers a message sent to it (the program has
    // done what it was asked before), within the bound of a step.
    bool answers();
    // Whether the program, having answered, is still running a short while
    // later: it did not end by itself.
    bool staysOpen();
    bool hasExited(DWORD timeoutMs);
    DWORD exitCode(DWORD timeoutMs = bounds::kStepMs);

    // For what only the system can do to it: the windows it owns, its end.
    DWORD processId() const { return processId_; }
    HANDLE process() const { return process_.get(); }

private:
    HWND waitForWindow(bool (*matches)(HWND), const char* what, Whose whose = Whose::ThisCopy);
    HWND find(bool (*matches)(HWND), const char* what, Whose whose);
    std::string describeWindows();
    void waitUntilGone(HWND window, const char* what);
    // The first of the program's top-level windows that matches, shown or
    // not, at once; nullptr when there is none.
    HWND anyWindow(bool (*matches)(HWND));

    unique_handle process_;
    DWORD processId_ = 0;
    DWORD threadId_ = 0;
};

}  // namespace kestrune::test
