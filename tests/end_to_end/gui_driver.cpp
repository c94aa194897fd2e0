#include "end_to_end/gui_driver.h"

#include "process/system_library.h"
#include "support.h"
#include "wait_bounds.h"

#include <tlhelp32.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace kestrune::test {

namespace {

constexpr int kFileNameCombo = 0x47c;  // cmb13
constexpr int kFileNameEdit = 0x480;   // edt1, older dialogs
constexpr int kFilterCombo = 0x470;    // cmb1
// The text of a message box is a static without an id of its own, which answers to -1 in 16 bits.
constexpr int kMessageText = 0xFFFF;

// The probe's result is both the condition and the value returned: a null handle or false means
// look again. An exception from the probe ends the wait at once, which find() uses when the
// program has ended.
template <typename Probe>
auto waitFor(Probe probe, const char* what) -> decltype(probe())
{
    const DWORD started = ::GetTickCount();
    for (;;) {
        if (auto found = probe())
            return found;
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // it gives 0x20, or 32 ms.
        if (::GetTickCount() - started > bounds::kStepMs)
            throw std::runtime_error(std::string("timed out waiting for ") + what);
        ::Sleep(10);
    }
}

// Passed by address through the LPARAM of EnumWindows; found stays null when no window matches.
struct Search {
    DWORD processId;
    bool (*matches)(HWND);
    Whose whose;  // OtherCopy: any process but that one and the test itself
    HWND found = nullptr;
};

BOOL CALLBACK findTopLevel(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<Search*>(param);
    DWORD processId = 0;
    ::GetWindowThreadProcessId(window, &processId);
    const bool ours = search->whose == Whose::OtherCopy ? processId != search->processId &&
                                              processId != ::GetCurrentProcessId()
                                        : processId == search->processId;
    if (ours && ::IsWindowVisible(window) && search->matches(window)) {
        search->found = window;
        // Ends the enumeration at the first match. EnumWindows then returns FALSE as it does for
        // an error, so callers look at found instead.
        return FALSE;
    }
    return TRUE;
}

bool isMainWindow(HWND window) { return windowClass(window) == L"TForm1"; }

struct Children {
    std::vector<HWND> windows;
};

// Serves EnumWindows as well as EnumChildWindows. It only gathers handles, so a window may be gone
// by the time the caller looks at it.
BOOL CALLBACK collectChild(HWND window, LPARAM param)
{
    reinterpret_cast<Children*>(param)->windows.push_back(window);
    return TRUE;
}

// The file-name box: an Edit somewhere inside the cmb13 combo (a ComboBoxEx
// under Wine), or edt1 in older dialogs.
HWND fileNameEdit(HWND dialog)
{
    // EnumChildWindows goes down through all levels, so the Edit is found even inside a combo
    // within the combo. A combo that has no Edit yet gives null, and the caller's wait looks
    // again.
    if (HWND combo = ::GetDlgItem(dialog, kFileNameCombo)) {
        Children inside;
        ::EnumChildWindows(combo, collectChild, reinterpret_cast<LPARAM>(&inside));
        for (HWND child : inside.windows)
            if (windowClass(child) == L"Edit")
                return child;
        return nullptr;
    }
    return ::GetDlgItem(dialog, kFileNameEdit);
}

bool isToolTip(HWND window) { return windowClass(window) == L"tooltips_class32"; }

bool isFileDialog(HWND window)
{
    // Message boxes and file dialogs share this system class; the file-name box tells them apart.
    return windowClass(window) == L"#32770" && fileNameEdit(window);
}

// Not the file dialog, should it hold a static without id: its warning is
// waited for while it is shown.
bool isMessageBox(HWND window)
{
    return windowClass(window) == L"#32770" && ::GetDlgItem(window, kMessageText) &&
           !fileNameEdit(window);
}

// Failure is told by the return value of the call, not by the window's answer, so a message
// answered with 0 does not throw.
LRESULT sendBounded(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    // Not SMTO_ABORTIFHUNG: Wine calls a thread hung after 5 s without
    // taking a message, which a slowed-down program reaches while it works.
    if (!::SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, bounds::kStepMs,
                               &result))
        throw std::runtime_error("window did not answer a message (error " +
                                 std::to_string(::GetLastError()) + ")");
    return static_cast<LRESULT>(result);
}

// A file's identity, the same whichever of its names (drive letter, case,
// short or long form) a process was started with.
struct FileIdentity {
    // The index is unique only within one volume, so the volume's serial number is compared too.
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;
    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identityOf(const std::wstring& path)
{
    // Access 0 asks only for the file's attributes, so a program that is running can be
    // identified. Sharing everything keeps this brief open from hindering others.
    const unique_hfile file(::CreateFileW(path.c_str(), 0,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!file || !::GetFileInformationByHandle(file.get(), &info))
        return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

std::optional<std::wstring> imageOf(HANDLE process)
{
    // Room for the longest path Windows allows, 32767 characters, and its null. The length goes in
    // as the buffer's size and comes back without the null.
    std::wstring path(32768, L'\0');
    DWORD length = static_cast<DWORD>(path.size());
    if (!::QueryFullProcessImageNameW(process, 0, path.data(), &length))
        return std::nullopt;
    path.resize(length);
    return path;
}

}  // namespace

// Ends the processes running this very file, whoever started them, and returns how many there
// were. This reaches copies that the program itself started, which no RunningProgram holds. Throws
// if the file cannot be opened or a copy does not end in time.
int endCopiesOf(const std::wstring& exe)
{
    const std::optional<FileIdentity> program = identityOf(exe);
    if (!program)
        throw std::runtime_error("cannot open " + narrow(exe));
    // Held as a file handle is, since failure here is INVALID_HANDLE_VALUE; OpenProcess below
    // returns null instead.
    const unique_hfile snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot)
        throw std::runtime_error("cannot list the processes, error " +
                                 std::to_string(::GetLastError()));
    int ended = 0;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more;
         more = ::Process32NextW(snapshot.get(), &entry)) {
        if (entry.th32ProcessID == ::GetCurrentProcessId())
            continue;
        // One that ended since the snapshot, or that is not ours, cannot be opened.
        const unique_handle process(::OpenProcess(
            PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE,
            entry.th32ProcessID));
        if (!process)
            continue;
        const std::optional<std::wstring> image = imageOf(process.get());
        // An image that cannot be opened gives an empty identity, which differs from the program's
        // and is passed over.
        if (!image || identityOf(*image) != program)
            continue;
        ::TerminateProcess(process.get(), 98);
        // TerminateProcess returns before the process is gone. Waiting lets the caller then look
        // at the folder with no copy still at work in it; this is what the SYNCHRONIZE right is
        // for.
        if (::WaitForSingleObject(process.get(), bounds::kStepMs) != WAIT_OBJECT_0)
            throw std::runtime_error("a copy of " + narrow(exe) + " left running does not end");
        ++ended;
    }
    return ended;
}

// Sent as messages because GetWindowTextW does not read the text of a control in another process.
// For "OK" the length is 2, the buffer 3 with its null, and 2 characters come back; the final size
// follows what was copied, as the length may be an overestimate.
std::wstring windowText(HWND window)
{
    const auto length = sendBounded(window, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const auto copied =
        sendBounded(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(copied));
    return text;
}

std::wstring windowClass(HWND window)
{
    wchar_t name[256];
    const int length = ::GetClassNameW(window, name, 256);
    // A window already gone gives an empty name, which matches none of the classes looked for.
    return std::wstring(name, length > 0 ? length : 0);
}

// The control's rectangle in its parent's client coordinates: the two corners are mapped from the
// screen as two points.
RECT childRect(HWND control)
{
    RECT rect;
    ::GetWindowRect(control, &rect);
    ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Returns without waiting for a window; the lookups do that. The arguments are appended as they
// are, so a caller quotes what needs quoting.
RunningProgram::RunningProgram(const std::wstring& exe, const Start& start)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // The quoted path comes first, as the program's own name, so that spaces in it do not split it
    // and the arguments start after it.
    std::wstring commandLine = L"\"" + exe + L"\"";
    if (!start.arguments.empty())
        commandLine += L" " + start.arguments;
    StartedProgram started = startAsPlayer(exe, commandLine, start.limited, startup, false);
    process_ = std::move(started.process);
    processId_ = started.processId;
    threadId_ = started.threadId;
}

// Ends a program that a failed step left running, and waits for its end so that files it held are
// released before the test goes on to clean up.
RunningProgram::~RunningProgram()
{
    if (::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
        ::TerminateProcess(process_.get(), 99);
        ::WaitForSingleObject(process_.get(), bounds::kStepMs);
    }
}

// What the program shows, for the message of a failed wait.
std::string RunningProgram::describeWindows()
{
    Children all;
    ::EnumWindows(collectChild, reinterpret_cast<LPARAM>(&all));
    std::wstring text;
    for (HWND window : all.windows) {
        DWORD processId = 0;
        ::GetWindowThreadProcessId(window, &processId);
        // Hidden windows are left out, as the message is to tell what a player would see.
        if (processId != processId_ || !::IsWindowVisible(window))
            continue;
        text += L"\n  " + windowClass(window) + L" \"" + windowText(window) + L"\"";
        Children children;
        ::EnumChildWindows(window, collectChild, reinterpret_cast<LPARAM>(&children));
        for (HWND child : children.windows)
            text += L"\n    " + windowClass(child) + L" id " +
                    std::to_wstring(::GetDlgCtrlID(child)) + L" \"" + windowText(child) + L"\"";
    }
    return narrow(text);
}

HWND RunningProgram::waitForWindow(bool (*matches)(HWND), const char* what, Whose whose)
{
    try {
        return find(matches, what, whose);
    } catch (const std::runtime_error& timeout) {
        // Adds the list of windows to whatever find() threw, whether it ran out of time or the
        // program ended.
        throw std::runtime_error(timeout.what() + std::string("; the program shows:") + describeWindows());
    }
}

// For this copy, the end of the process stops the wait at once, since no window can come any more.
// For another copy the wait goes on, because the program may rightly end once it has started that
// copy.
HWND RunningProgram::find(bool (*matches)(HWND), const char* what, Whose whose)
{
    return waitFor(
        [&]() -> HWND {
            Search search{processId_, matches, whose};
            ::EnumWindows(findTopLevel, reinterpret_cast<LPARAM>(&search));
            if (!search.found && whose == Whose::ThisCopy && ::WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0)
                throw std::runtime_error(std::string("the program ended while waiting for ") + what);
            return search.found;
        },
        what);
}

// Hidden counts as gone too, as a dialog may be hidden some time before it is destroyed.
void RunningProgram::waitUntilGone(HWND window, const char* what)
{
    waitFor([&] { return !::IsWindow(window) || !::IsWindowVisible(window); }, what);
}

HWND RunningProgram::mainWindow() { return waitForWindow(isMainWindow, "the main window"); }

// A single look without waiting, so a test can also check that there is no window; a hidden one
// counts.
bool RunningProgram::hasMainWindow() { return anyWindow(isMainWindow) != nullptr; }

// Unlike findTopLevel it accepts hidden windows, which toolTip() needs.
HWND RunningProgram::anyWindow(bool (*matches)(HWND))
{
    Children all;
    ::EnumWindows(collectChild, reinterpret_cast<LPARAM>(&all));
    for (HWND window : all.windows) {
        DWORD processId = 0;
        ::GetWindowThreadProcessId(window, &processId);
        if (processId == processId_ && matches(window))
            return window;
    }
    return nullptr;
}

// The caption must match in full, so a version the program has marked is asked for with its mark.
HWND RunningProgram::button(const std::wstring& caption)
{
    // Waited for, not judged at the first look: the window's look at the
    // folder, posted once it shows, may not have marked a version yet.
    const HWND form = mainWindow();
    try {
        return waitFor(
            [&]() -> HWND {
                Children children;
                ::EnumChildWindows(form, collectChild, reinterpret_cast<LPARAM>(&children));
                for (HWND child : children.windows)
                    if (windowClass(child) == L"Button" && windowText(child) == caption)
                        return child;
                return nullptr;
            },
            "a button");
    } catch (const std::runtime_error& timeout) {
        throw std::runtime_error(std::string(timeout.what()) + " \"" + narrow(caption) +
                                 "\"; the program shows:" + describeWindows());
    }
}

// Asked by thread, because GetFocus knows only the calling thread's windows. Null when nothing has
// the focus.
HWND RunningProgram::focus()
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    ::GetGUIThreadInfo(threadId_, &info);
    return info.hwndFocus;
}

// Posted, since a sent BM_CLICK returns only after the handler has finished, and that handler may
// be showing a box the test has yet to answer.
void RunningProgram::click(const std::wstring& caption)
{
    ::PostMessageW(button(caption), BM_CLICK, 0, 0);
}

// The lParam holds a repeat count of 1 and the scan code from bit 16; the release also sets bits
// 30 and 31, for a key that was down and is let go. Tab, scan code 0x0F, gives 0x000F0001 and then
// 0xC00F0001.
void RunningProgram::pressKey(HWND target, WORD key)
{
    // Posted to the focused control, so it goes through the program's own
    // message loop and its dialog-style keyboard handling.
    const UINT scan = ::MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
    ::PostMessageW(target, WM_KEYDOWN, key, 1 | (scan << 16));
    ::PostMessageW(target, WM_KEYUP, key, 1 | (scan << 16) | (1u << 30) | (1u << 31));
}

// Goes the way of the title bar's close button and does not wait; exitCode() waits for the end.
void RunningProgram::closeMainWindow()
{
    ::PostMessageW(mainWindow(), WM_SYSCOMMAND, SC_CLOSE, 0);
}

HWND RunningProgram::messageBox(Whose whose)
{
    return waitForWindow(isMessageBox, "a message box", whose);
}

BoxContent RunningProgram::box(Whose whose) { return readBox(messageBox(whose)); }

void RunningProgram::answerBox(int buttonId)
{
    const HWND box = waitForWindow(isMessageBox, "a message box");
    const HWND button = ::GetDlgItem(box, buttonId);
    // Checked because a message posted to a null window goes to the test's own thread, and the
    // failure would show only later as a timeout.
    if (!button)
        throw std::runtime_error("the box has no such button");
    ::PostMessageW(button, BM_CLICK, 0, 0);
    waitUntilGone(box, "the message box to close");
}

BoxContent readBox(HWND box)
{
    BoxContent content;
    // Polled, so that a box moved after it shows has time to reach its place; one that stays
    // elsewhere costs the full wait and gives false. A pixel of rounding is allowed: on a screen
    // 1920 wide, edges at 762 and 1161 give 961 against 960.
    content.centredOnScreen = eventually([box] {
        RECT rect;
        ::GetWindowRect(box, &rect);
        return std::abs((rect.left + rect.right) / 2 - ::GetSystemMetrics(SM_CXSCREEN) / 2) <= 1 &&
               std::abs((rect.top + rect.bottom) / 2 - ::GetSystemMetrics(SM_CYSCREEN) / 2) <= 1;
    });
    content.caption = windowText(box);
    content.text = windowText(::GetDlgItem(box, kMessageText));
    Children children;
    ::EnumChildWindows(box, collectChild, reinterpret_cast<LPARAM>(&children));
    for (HWND child : children.windows) {
        // Hidden children do not count, so the buttons listed are those a player can choose from.
        if (!::IsWindowVisible(child))
            continue;
        const std::wstring name = windowClass(child);
        if (name == L"Button") {
            content.buttons.push_back(windowText(child));
            // The button's type is a number in the low bits, not a flag, so the mask must come
            // before the comparison.
            if ((::GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                content.defaultButton = ::GetDlgCtrlID(child);
        }
        else if (name == L"Static" && (::GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
                 sendBounded(child, STM_GETICON, 0, 0))
            content.hasIcon = true;
    }
    return content;
}

void RunningProgram::dismissBox(Whose whose)
{
    const HWND box = waitForWindow(isMessageBox, "a message box", whose);
    ::PostMessageW(::GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    waitUntilGone(box, "the message box to close");
}

// Reading leaves the box open, so the second lookup finds it again and closes it.
BoxContent RunningProgram::readAndDismissBox(Whose whose)
{
    BoxContent content = box(whose);
    dismissBox(whose);
    return content;
}

HWND RunningProgram::fileDialog() { return waitForWindow(isFileDialog, "the file dialog"); }

std::wstring RunningProgram::fileDialogName() { return windowText(fileNameEdit(fileDialog())); }

// Counted from 0, as the combo does, whereas the index a program gives the dialog in OPENFILENAME
// counts from 1.
int RunningProgram::fileDialogFilterIndex()
{
    return static_cast<int>(sendBounded(::GetDlgItem(fileDialog(), kFilterCombo), CB_GETCURSEL, 0, 0));
}

void RunningProgram::selectFileDialogFilter(int index)
{
    const HWND dialog = fileDialog();
    const HWND combo = ::GetDlgItem(dialog, kFilterCombo);
    sendBounded(combo, CB_SETCURSEL, index, 0);
    // CB_SETCURSEL does not notify the parent, so the notice a player's choice would cause is sent
    // by hand; without it the dialog would keep its old filter.
    sendBounded(dialog, WM_COMMAND, MAKEWPARAM(kFilterCombo, CBN_SELENDOK),
                reinterpret_cast<LPARAM>(combo));
}

// Does not wait for the dialog to close, as it may refuse the name and stay open with a warning.
// confirmFileDialog is for names it accepts.
void RunningProgram::typeInFileDialog(const std::wstring& fileName)
{
    const HWND dialog = fileDialog();
    sendBounded(fileNameEdit(dialog), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(fileName.c_str()));
    ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

void RunningProgram::confirmFileDialog(const std::wstring& fileName)
{
    // Taken before the name is entered: afterwards the dialog may be gone, and looking for it
    // would only time out.
    const HWND dialog = fileDialog();
    typeInFileDialog(fileName);
    waitUntilGone(dialog, "the file dialog to close");
}

void RunningProgram::cancelFileDialog()
{
    const HWND dialog = fileDialog();
    ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    waitUntilGone(dialog, "the file dialog to close");
}

void RunningProgram::acceptFileDialog()
{
    const HWND dialog = fileDialog();
    ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    waitUntilGone(dialog, "the file dialog to close");
}

HWND RunningProgram::toolTip()
{
    // Hidden most of the time: looked for among all the program's windows.
    return waitFor([&] { return anyWindow(isToolTip); }, "the tool tip window");
}

std::wstring RunningProgram::toolTipOver(HWND control)
{
    const HWND tip = toolTip();
    RECT window{};
    ::GetWindowRect(mainWindow(), &window);
    RECT rect{};
    ::GetWindowRect(control, &rect);
    // Hovered again and again, as a player would, until the tip shows: a
    // move that came before the program had set its tool tip up went by
    // unseen. Each time from outside the window, so that the tip then shown
    // is the control's, not one left up from another control.
    const DWORD started = ::GetTickCount();
    // Each try gives the tip about 3 s, 300 looks 10 ms apart, and tries are repeated until the
    // step's time is up. The real mouse pointer is moved, so nothing else may move it meanwhile.
    do {
        ::SetCursorPos(window.right + 40, window.bottom + 40);
        waitFor([&] { return !::IsWindowVisible(tip); }, "the tool tip to hide");
        ::SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        // Well beyond the system's delay before a tip shows (half a second).
        for (int poll = 0; poll < 300 && !::IsWindowVisible(tip); ++poll)
            ::Sleep(10);
        if (::IsWindowVisible(tip))
            return windowText(tip);
    } while (::GetTickCount() - started < bounds::kStepMs);
    throw std::runtime_error("timed out waiting for the tool tip to show");
}

// Sends a message whose lParam points to a rectangle. The pointer must be valid in the program's
// own memory, so the rectangle is put in a shared section and mapped there for the length of the
// call.
LRESULT RunningProgram::sendWithRect(HWND window, UINT message, WPARAM wParam, const RECT& rect)
{
    // Not WriteProcessMemory: under an emulated 32-bit Wine the server cannot
    // reach another process's memory, while a section is mapped by the
    // program itself.
    using NtMapViewOfSectionFn = LONG(NTAPI*)(HANDLE, HANDLE, void**, ULONG_PTR, SIZE_T,
                                              LARGE_INTEGER*, SIZE_T*, DWORD, ULONG, ULONG);
    using NtUnmapViewOfSectionFn = LONG(NTAPI*)(HANDLE, void*);
    // Every Windows process has ntdll loaded, so its handle is only looked up and need not be
    // released.
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    const auto mapView = systemFunction<NtMapViewOfSectionFn>(ntdll, "NtMapViewOfSection");
    const auto unmapView = systemFunction<NtUnmapViewOfSectionFn>(ntdll, "NtUnmapViewOfSection");

    const unique_handle section(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                                     0, sizeof rect, nullptr));
    if (!section)
        throw std::runtime_error("CreateFileMappingW failed");
    void* local = ::MapViewOfFile(section.get(), FILE_MAP_WRITE, 0, 0, sizeof rect);
    if (!local)
        throw std::runtime_error("MapViewOfFile failed");
    *static_cast<RECT*>(local) = rect;
    // A null address lets the system choose the place, and a size of 0 maps the whole section.
    void* remote = nullptr;
    SIZE_T size = 0;
    constexpr DWORD kViewUnmap = 2;
    const LONG status = mapView(section.get(), process_.get(), &remote, 0, 0, nullptr, &size,
                                kViewUnmap, 0, PAGE_READONLY);
    ::UnmapViewOfFile(local);
    // An NTSTATUS below zero is a warning or an error; zero and above are success.
    if (status < 0)
        throw std::runtime_error("NtMapViewOfSection failed: " + std::to_string(status));
    DWORD_PTR result = 0;
    const bool answered = ::SendMessageTimeoutW(window, message, wParam,
                                                reinterpret_cast<LPARAM>(remote), SMTO_NORMAL,
                                                bounds::kStepMs, &result);
    // Done before the answer is judged, so that the view is also removed when the send fails. The
    // message is sent, not posted, so that an answer means the rectangle has been used.
    unmapView(process_.get(), remote);
    if (!answered)
        throw std::runtime_error("the program did not answer the message");
    return static_cast<LRESULT>(result);
}

// WM_NULL does nothing in the window; an answer only shows that its thread still takes messages.
bool RunningProgram::answers()
{
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutW(mainWindow(), WM_NULL, 0, 0, SMTO_NORMAL, bounds::kStepMs,
                                 &result) != 0;
}

// A good result takes the whole of kNothingHappensMs, as only time can show that the program does
// not end.
bool RunningProgram::staysOpen()
{
    return answers() && !hasExited(bounds::kNothingHappensMs);
}

bool RunningProgram::hasExited(DWORD timeoutMs)
{
    return ::WaitForSingleObject(process_.get(), timeoutMs) == WAIT_OBJECT_0;
}

DWORD RunningProgram::exitCode(DWORD timeoutMs)
{
    // Waited for first, because a process still running reports STILL_ACTIVE (259), which would
    // pass for an exit code.
    if (!hasExited(timeoutMs))
        throw std::runtime_error("the program did not end");
    DWORD code = 0;
    ::GetExitCodeProcess(process_.get(), &code);
    return code;
}

}  // namespace kestrune::test
