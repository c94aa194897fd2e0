#include "switch/running_image.h"

#include "files/file_identity.h"
#include "files/path.h"
#include "unique.h"

#include <windows.h>
#include <tlhelp32.h>

#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

namespace {

// The full path of the process's executable, or "" when Windows does not let
// us see it (another user's process, a protected one).
std::wstring imageOf(DWORD processId)
{
    const unique_handle process(
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process)
        return {};
    std::wstring image(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD length = static_cast<DWORD>(image.size());
        if (::QueryFullProcessImageNameW(process.get(), 0, image.data(), &length)) {
            image.resize(length);
            return image;
        }
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return {};
        image.resize(image.size() * 4);
    }
    return {};
}

}  // namespace

bool isRunningImage(const std::wstring& path)
{
    // CreateToolhelp32Snapshot fails with INVALID_HANDLE_VALUE, not NULL.
    const unique_hfile snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot)
        return false;
    const std::wstring_view name = fileNameOf(path);
    std::optional<std::wstring> comparable;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more;
         more = ::Process32NextW(snapshot.get(), &entry)) {
        // The name first: opening a process and its image costs more than
        // the whole list, and only ET.exe or ETDED.exe can be ours.
        if (!sameNameIgnoringCase(fileNameOf(entry.szExeFile), name))
            continue;
        const std::wstring image = imageOf(entry.th32ProcessID);
        if (image.empty())
            continue;
        if (!comparable)
            comparable = comparablePath(path);
        // By its full path, which needs nothing of the volume; by identity
        // for another spelling of it (another drive letter for the folder),
        // where the volume gives identities.
        if (comparablePath(image) == *comparable || sameFile(path, image))
            return true;
    }
    return false;
}

}  // namespace kestrune
