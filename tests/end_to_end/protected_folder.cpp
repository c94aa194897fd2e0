#include "end_to_end/protected_folder.h"

#include "end_to_end/gui_driver.h"
#include "support.h"
#include "unique.h"

#include <windows.h>

#include <stdexcept>

namespace kestrune::test {

namespace {

// Wine's own kernel32 export: the Linux path behind a Windows one.
std::string unixPathOf(const std::wstring& path)
{
    using Fn = char*(CDECL*)(const wchar_t*);
    const auto toUnix = reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix)
        throw std::runtime_error("not running under Wine");
    char* unix = toUnix(path.c_str());
    if (!unix)
        throw std::runtime_error("no Linux path for " + narrow(path));
    std::string result = unix;
    ::HeapFree(::GetProcessHeap(), 0, unix);
    return result;
}

// Runs a Linux shell command from inside Wine and waits, within the bound of
// a step, for it to end. Wine gives no handle to wait on for a Linux process, so the
// command leaves a marker file when it is done; callers check the effect.
void runShell(const std::string& command)
{
    static unsigned counter = 0;
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH)
        throw std::runtime_error("GetTempPath failed");
    const std::wstring marker = std::wstring(temp, length) + L"kestrune-shell-" +
                                std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                std::to_wstring(++counter) + L".done";
    const std::string script = "(" + command + "); touch '" + unixPathOf(marker) + "'";

    std::wstring line = L"/bin/sh -c \"";
    for (const char c : script)
        line += static_cast<wchar_t>(static_cast<unsigned char>(c));
    line += L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(L"Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                          nullptr, nullptr, &startup, &info))
        throw std::runtime_error("cannot run /bin/sh");
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    const bool done = eventually(
        [&] { return ::GetFileAttributesW(marker.c_str()) != INVALID_FILE_ATTRIBUTES; });
    ::DeleteFileW(marker.c_str());
    if (!done)
        throw std::runtime_error("the shell command did not finish: " + command);
}

}  // namespace

ProtectedFolder::ProtectedFolder(const std::wstring& folder)
    : folder_(folder), unixPath_(unixPathOf(folder))
{
    // Paths under the build tree have no quotes; single quotes keep spaces.
    const std::string path = "'" + unixPath_ + "'";
    runShell("mount --bind " + path + " " + path + " && mount -o remount,ro,bind " + path +
             " 2>/dev/null");
    mounted_ = true;
}

ProtectedFolder::~ProtectedFolder()
{
    if (mounted_)
        runShell("umount '" + unixPath_ + "' 2>/dev/null");
}

bool ProtectedFolder::refusesWrites() const
{
    const std::wstring probe = folder_ + L"\\kestrune-probe.tmp";
    unique_hfile file(::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    const DWORD error = ::GetLastError();
    if (file) {
        file.reset();
        ::DeleteFileW(probe.c_str());
        return false;
    }
    return error == ERROR_ACCESS_DENIED;
}

SecondName::SecondName(const std::wstring& folder, const std::wstring& at)
    : folder_(folder), path_(at), unixPath_(unixPathOf(at))
{
    runShell("mount --bind '" + unixPathOf(folder) + "' '" + unixPath_ + "' 2>/dev/null");
}

SecondName::~SecondName() { runShell("umount '" + unixPath_ + "' 2>/dev/null"); }

bool SecondName::shows() const
{
    const std::wstring probe = L"kestrune-probe.tmp";
    writeFile(folder_ + L"\\" + probe, {});
    const bool shown = ::GetFileAttributesW((path_ + L"\\" + probe).c_str()) != INVALID_FILE_ATTRIBUTES;
    ::DeleteFileW((folder_ + L"\\" + probe).c_str());
    return shown;
}

void ProtectedFolder::lift()
{
    runShell("mount -o remount,rw,bind '" + unixPath_ + "'");
    if (refusesWrites())
        throw std::runtime_error("the folder still refuses writes");
}

}  // namespace kestrune::test
