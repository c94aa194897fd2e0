// Test helper: kestrune itself, window or command line as its arguments say,
// whose switch can be held at the moments the session's end is tried at
// (session_end_probe.h): the first pause on a held file; the first write of a
// temporary file, slow once let go; the client's rename, refused once with
// nothing changed; the server's rename, slow and failing, the client then put
// back. Each only when the test made its events. It also says, through an
// event of its own, while the reason to wait is given as Windows keeps it.
#include "program.h"
#include "programs/session_end_probe.h"
#include "session/session_end.h"
#include "switch/refused_file.h"
#include "switch/switch_waits.h"
#include "switch/temporary_file.h"
#include "texts.h"
#include "unique.h"

#include <windows.h>

#include <cwchar>
#include <string_view>
#include <utility>

namespace {

using kestrune::unique_handle;
namespace test = kestrune::test;

// Far beyond any test's wait for the moment; then it goes on.
constexpr DWORD kHeldAtMostMs = 5 * 60000;
// The slow share's own moment, once the server's rename is released: a
// process ended at once when the session's end was told finds the pair still
// mixed.
constexpr DWORD kSlowRenameMs = 2000;

// Holds the moment when the test made its events: true once held and let go.
bool holdAt(const test::HeldMoment& moment)
{
    const unique_handle held(::OpenEventW(EVENT_MODIFY_STATE, FALSE, moment.held));
    const unique_handle released(::OpenEventW(SYNCHRONIZE, FALSE, moment.released));
    if (!held || !released)
        return false;
    ::SetEvent(held.get());
    ::WaitForSingleObject(released.get(), kHeldAtMostMs);
    return true;
}

bool paused = false;
void heldPause(DWORD milliseconds)
{
    if (!std::exchange(paused, true))
        holdAt(test::kFirstPause);
    kestrune::SwitchWaits::ofThisThread().pause(milliseconds);
}

int writes = 0;
bool slowWrites = false;
BOOL WINAPI slowWrite(HANDLE file, LPCVOID bytes, DWORD size, LPDWORD written, LPOVERLAPPED overlapped)
{
    if (++writes == 1)
        slowWrites = holdAt(test::kTemporaryWrite);
    if (writes == 2) {
        const unique_handle begun(::OpenEventW(EVENT_MODIFY_STATE, FALSE, test::kSecondWriteBegun));
        if (begun)
            ::SetEvent(begun.get());
    }
    if (slowWrites)
        ::Sleep(test::kSlowWriteMs);
    return ::WriteFile(file, bytes, size, written, overlapped);
}

bool clientRefused = false;
BOOL WINAPI heldRename(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info, DWORD size)
{
    if (kind == FileRenameInfo) {
        const auto* rename = static_cast<const FILE_RENAME_INFO*>(info);
        const std::wstring_view target(rename->FileName, rename->FileNameLength / sizeof(wchar_t));
        if (target.ends_with(L"\\ET.exe") && !clientRefused && holdAt(test::kClientRename)) {
            clientRefused = true;
            ::SetLastError(ERROR_SHARING_VIOLATION);
            return FALSE;
        }
        if (target.ends_with(L"\\ETDED.exe") && holdAt(test::kServerRename)) {
            ::Sleep(kSlowRenameMs);
            ::SetLastError(ERROR_UNEXP_NET_ERR);
            return FALSE;
        }
    }
    return ::SetFileInformationByHandle(file, kind, info, size);
}

// Refused as Windows refuses it: elsewhere than on a top-level window, by
// another thread than the window's.
bool asWindowsWants(HWND window)
{
    return ::GetWindowThreadProcessId(window, nullptr) == ::GetCurrentThreadId() &&
           ::GetAncestor(window, GA_PARENT) == ::GetDesktopWindow();
}

unique_handle reasonGiven;
BOOL WINAPI blockReasonCreate(HWND window, LPCWSTR reason)
{
    if (!asWindowsWants(window) || std::wcscmp(reason, kestrune::texts::kSessionEndWaits) != 0) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return ::SetEvent(reasonGiven.get());
}
BOOL WINAPI blockReasonDestroy(HWND window)
{
    if (!asWindowsWants(window)) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return ::ResetEvent(reasonGiven.get());
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    reasonGiven.reset(::CreateEventW(nullptr, TRUE, FALSE,
                                     test::reasonGivenEventName(::GetCurrentProcessId()).c_str()));
    kestrune::seams::waitBeforeRetry = heldPause;
    kestrune::seams::writeFile = slowWrite;
    kestrune::seams::setFileInformation = heldRename;
    kestrune::seams::shutdownBlockReasonCreate = blockReasonCreate;
    kestrune::seams::shutdownBlockReasonDestroy = blockReasonDestroy;
    return kestrune::runProgram(instance);
}
