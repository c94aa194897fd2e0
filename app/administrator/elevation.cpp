#include "administrator/elevation.h"

#include "error.h"
#include "messages/message_wait.h"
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

    // Our windows go on painting meanwhile: the copy's box may stay up for a
    // long time.
    const DisabledWindow disabled(disabledWindow);
    waitDispatchingMessages(process.get());
    DWORD code = 1;
    throwLastErrorIf(!::GetExitCodeProcess(process.get(), &code));
    return code;
}

}  // namespace kestrune
