#include "administrator/elevation.h"

#include "administrator/offer_parameters.h"
#include "error.h"
#include "messages/message_wait.h"
#include "process/module_file_name.h"
#include "process/system_library.h"
#include "unique.h"

namespace kestrune {

namespace seams {
ShellExecuteExFunction shellExecuteEx = nullptr;
}

namespace {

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
    unique_hmodule shell32;
    auto shellExecuteEx = seams::shellExecuteEx;
    if (!shellExecuteEx) {
        shell32 = loadSystemLibrary(L"shell32.dll");
        shellExecuteEx =
            systemFunction<decltype(&::ShellExecuteExW)>(shell32.get(), "ShellExecuteExW");
    }

    // Started from a mapped drive, a subst letter, or in a folder on one (a
    // shortcut's "Start in", a prompt at Z:\), the copy would find neither
    // its program nor its current folder. It needs no current folder of
    // ours: every name it is given is a full one.
    const std::wstring program = pathForEveryToken(moduleFileName());
    const std::wstring folder = systemFolder();
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.hwnd = disabledWindow;
    info.lpVerb = L"runas";
    info.lpFile = program.c_str();
    info.lpParameters = parameters.c_str();
    info.lpDirectory = folder.c_str();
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
