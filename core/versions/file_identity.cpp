#include "versions/file_identity.h"

#include "unique.h"

#include <algorithm>
#include <string_view>

namespace kestrune {

namespace seams {
GetFileInformationFunction getFileInformation = ::GetFileInformationByHandle;
}

namespace {

// Where the file name starts: after the last separator.
size_t nameStart(std::wstring_view path)
{
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring_view::npos ? 0 : slash + 1;
}

bool equalIgnoringCase(std::wstring_view a, std::wstring_view b)
{
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// "\\?\C:\..." and "\\.\C:\..." as "C:\...", "\\?\UNC\server\share" as
// "\\server\share" ("/" already read as "\"). Win32 takes a path with such a
// prefix as it is, without resolving "." or "..": it is read here as the
// path it names. A volume's GUID path or a device is left as it is.
std::wstring withoutPrefix(std::wstring path)
{
    const std::wstring_view spelled = path;
    if (!spelled.starts_with(L"\\\\?\\") && !spelled.starts_with(L"\\\\.\\") &&
        !spelled.starts_with(L"\\??\\"))
        return path;
    const std::wstring_view rest = spelled.substr(4);
    if (rest.size() >= 4 && equalIgnoringCase(rest.substr(0, 4), L"UNC\\"))
        return L"\\\\" + std::wstring(rest.substr(4));
    if (rest.size() >= 2 && rest[1] == L':')
        return std::wstring(rest);
    return path;
}

bool isDriveLetter(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

}  // namespace

std::optional<FileIdentity> identityOf(const std::wstring& path)
{
    // FILE_FLAG_BACKUP_SEMANTICS: the only way to open a folder; for a file
    // it changes nothing without the backup privilege.
    const unique_hfile file(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                          nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!file || !seams::getFileInformation(file.get(), &info))
        return std::nullopt;
    if (info.nFileIndexHigh == 0 && info.nFileIndexLow == 0)
        return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow,
                        info.nNumberOfLinks};
}

bool sameFile(const std::wstring& first, const std::wstring& second)
{
    const std::optional<FileIdentity> identity = identityOf(first);
    if (!identity || identity != identityOf(second))
        return false;
    if (identity->links > 1)
        return true;
    // One name only: two different names of one folder are then two files,
    // and a volume that says otherwise gives no identities. In two folders
    // it may be a second spelling of the same one (another drive letter).
    const std::wstring a = comparablePath(first), b = comparablePath(second);
    const size_t aName = nameStart(a), bName = nameStart(b);
    return a == b || std::wstring_view(a).substr(0, aName) != std::wstring_view(b).substr(0, bName);
}

std::wstring fullPathOf(const std::wstring& path)
{
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()),
                                                full.data(), nullptr);
        if (length == 0)
            return path;
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);
    }
}

std::wstring absolutePath(const std::wstring& spelled)
{
    std::wstring path = spelled;
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return fullPathOf(withoutPrefix(std::move(path)));
}

std::wstring ownShareAsDrive(const std::wstring& path)
{
    // "\\host\c$" or "\\host\c$\rest": the share's name is a letter and "$".
    const std::wstring_view spelled = path;
    if (!spelled.starts_with(L"\\\\") || spelled.starts_with(L"\\\\?\\") ||
        spelled.starts_with(L"\\\\.\\"))
        return path;
    const size_t hostEnd = spelled.find(L'\\', 2);
    if (hostEnd == std::wstring_view::npos || spelled.size() < hostEnd + 3 ||
        !isDriveLetter(spelled[hostEnd + 1]) || spelled[hostEnd + 2] != L'$' ||
        (spelled.size() > hostEnd + 3 && spelled[hostEnd + 3] != L'\\'))
        return path;
    const std::wstring_view host = spelled.substr(2, hostEnd - 2);
    bool ours = equalIgnoringCase(host, L"localhost") || host == L"127.0.0.1";
    // The computer's own names are asked for only now: most paths are no share.
    for (const COMPUTER_NAME_FORMAT format :
         {ComputerNameNetBIOS, ComputerNameDnsHostname, ComputerNameDnsFullyQualified}) {
        wchar_t name[256];
        DWORD length = ARRAYSIZE(name);
        ours = ours || (::GetComputerNameExW(format, name, &length) &&
                        equalIgnoringCase(host, std::wstring_view(name, length)));
    }
    if (!ours)
        return path;
    std::wstring drive{spelled[hostEnd + 1], L':', L'\\'};
    if (spelled.size() > hostEnd + 4)
        drive += spelled.substr(hostEnd + 4);
    return drive;
}

std::wstring comparablePath(const std::wstring& spelled)
{
    std::wstring path = absolutePath(spelled);
    // Short names are made by Windows with a "~": only then is it worth
    // asking for the long one, which reads every folder of the path.
    if (path.find(L'~') != std::wstring::npos) {
        const DWORD length = ::GetLongPathNameW(path.c_str(), nullptr, 0);
        std::wstring longPath(length, L'\0');
        if (length && ::GetLongPathNameW(path.c_str(), longPath.data(), length) == length - 1) {
            longPath.resize(length - 1);
            path = std::move(longPath);
        }
    }
    while (path.size() > 3 && path.back() == L'\\')
        path.pop_back();
    ::CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
    return path;
}

}  // namespace kestrune
