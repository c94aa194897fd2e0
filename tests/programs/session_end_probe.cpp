// Test helper: kestrune itself, window or command line as its arguments say,
// on a game folder where the server's rename is slow and then fails, as on a
// share whose server takes seconds to refuse it. The rename onto ETDED.exe,
// the switch's second change, says it is held and waits until the test lets
// it go (held_server_rename.h), takes two seconds more, and fails; the
// switch then puts the client back.
#include "program.h"
#include "programs/held_server_rename.h"
#include "switch/temporary_file.h"
#include "unique.h"

#include <windows.h>

#include <string_view>

namespace {

// Far beyond any test's wait for the pair to be mixed; then it goes on, so
// that a probe no test releases still ends.
constexpr DWORD kHeldAtMostMs = 5 * 60000;
// The slow share's own moment, once released: a process ended at once when
// the session's end was told finds the pair still mixed.
constexpr DWORD kSlowRenameMs = 2000;

BOOL WINAPI slowFailingServerRename(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info,
                                    DWORD size)
{
    if (kind == FileRenameInfo) {
        const auto* rename = static_cast<const FILE_RENAME_INFO*>(info);
        const std::wstring_view target(rename->FileName, rename->FileNameLength / sizeof(wchar_t));
        if (target.ends_with(L"\\ETDED.exe")) {
            const kestrune::unique_handle held(
                ::CreateEventW(nullptr, TRUE, FALSE, kestrune::test::kServerRenameHeld));
            const kestrune::unique_handle released(
                ::CreateEventW(nullptr, TRUE, FALSE, kestrune::test::kServerRenameReleased));
            ::SetEvent(held.get());
            ::WaitForSingleObject(released.get(), kHeldAtMostMs);
            ::Sleep(kSlowRenameMs);
            ::SetLastError(ERROR_UNEXP_NET_ERR);
            return FALSE;
        }
    }
    return ::SetFileInformationByHandle(file, kind, info, size);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    kestrune::seams::setFileInformation = slowFailingServerRename;
    return kestrune::runProgram(instance);
}
