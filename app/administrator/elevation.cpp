#include "administrator/elevation.h"

#include "error.h"
#include "process/module_file_name.h"
#include "process/system_library.h"
#include "unique.h"

#include <shellapi.h>

namespace kestrune {

namespace {

std::wstring currentFolder()
{
    std::wstring folder(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
        if (length == 0)
            return {};
        if (length < folder.size()) {
            folder.resize(length);
            return folder;
        }
        folder.resize(length);
    }
}

// Keeps a window disabled for as long as it lives.
class DisabledWindow {
public:
    explicit DisabledWindow(HWND window) : window_(window)
    {
        if (window_)
            ::EnableWindow(window_, FALSE);
    }
    DisabledWindow(const DisabledWindow&) = delete;
    DisabledWindow& operator=(const DisabledWindow&) = delete;
    ~DisabledWindow()
    {
        if (window_ && ::IsWindow(window_)) {
            ::EnableWindow(window_, TRUE);
            ::SetActiveWindow(window_);
        }
    }

private:
    HWND window_;
};

// Waits for the process while our windows go on painting: a blocking wait
// would leave a white, "not responding" window for as long as the copy shows
// its box. A quit request that arrives meanwhile is put back for the loop.
DWORD waitDispatchingMessages(HANDLE process)
{
    std::optional<WPARAM> quit;
    for (;;) {
        const DWORD woken = ::MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, QS_ALLINPUT);
        if (woken == WAIT_OBJECT_0)
            break;
        throwLastErrorIf(woken != WAIT_OBJECT_0 + 1);
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                quit = message.wParam;
                continue;
            }
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    if (quit)
        ::PostQuitMessage(static_cast<int>(*quit));
    DWORD code = 1;
    throwLastErrorIf(!::GetExitCodeProcess(process, &code));
    return code;
}

}  // namespace

bool isElevated()
{
    unique_handle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put()))
        return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (!::GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size))
        return false;
    return elevation.TokenIsElevated != 0;
}

std::optional<DWORD> runElevatedCopy(const std::wstring& parameters, HWND disabledWindow)
{
    // SHELL32 is loaded only when the offer is taken: imported, it would slow
    // every start.
    const unique_hmodule shell32 = loadSystemLibrary(L"shell32.dll");
    const auto shellExecuteEx =
        systemFunction<decltype(&::ShellExecuteExW)>(shell32.get(), "ShellExecuteExW");

    const std::wstring program = moduleFileName();
    // An elevated process starts in System32, not where we were started.
    const std::wstring folder = currentFolder();
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.hwnd = disabledWindow;
    info.lpVerb = L"runas";
    info.lpFile = program.c_str();
    info.lpParameters = parameters.c_str();
    info.lpDirectory = folder.empty() ? nullptr : folder.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!shellExecuteEx(&info)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_CANCELLED)
            return std::nullopt;
        throwSystemError(error);
    }
    const unique_handle process(info.hProcess);
    if (!process)
        throwSystemError(ERROR_INVALID_HANDLE);

    const DisabledWindow disabled(disabledWindow);
    return waitDispatchingMessages(process.get());
}

}  // namespace kestrune
