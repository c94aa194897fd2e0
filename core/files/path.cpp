#include "files/path.h"

#include "long_path.h"

#include <windows.h>

#include <algorithm>

namespace kestrune {

namespace {

// Where the file name starts: after the last separator, or at the start.
size_t nameStart(std::wstring_view path)
{
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring_view::npos ? 0 : slash + 1;
}

bool isDriveLetter(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace

bool isAbsolutePath(std::wstring_view path)
{
    if (path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\"))
        return true;
    if (path.size() >= 3 && isDriveLetter(path[0]) && path[1] == L':' && isSeparator(path[2]))
        return true;
    // "\\server\share": two separators, then a server and a share, each named.
    if (path.size() < 2 || !isSeparator(path[0]) || !isSeparator(path[1]))
        return false;
    const size_t serverEnd = path.find_first_of(L"\\/", 2);
    return serverEnd != std::wstring_view::npos && serverEnd > 2 && serverEnd + 1 < path.size() &&
           !isSeparator(path[serverEnd + 1]);
}

std::wstring_view fileNameOf(std::wstring_view path)
{
    return path.substr(nameStart(path));
}

std::wstring_view folderOf(std::wstring_view path)
{
    return path.substr(0, nameStart(path));
}

std::wstring ExtractFileDir(std::wstring_view fileName)
{
    const size_t last = fileName.find_last_of(L"\\:");
    if (last == std::wstring_view::npos)
        return {};
    size_t length = last + 1;
    // Drop the separator unless it follows a drive colon or another backslash.
    if (length > 1 && fileName[last] == L'\\' && fileName[last - 1] != L'\\' &&
        fileName[last - 1] != L':')
        --length;
    return std::wstring(fileName.substr(0, length));
}

bool sameNameIgnoringCase(std::wstring_view first, std::wstring_view second)
{
    return ::CompareStringOrdinal(first.data(), static_cast<int>(first.size()), second.data(),
                                  static_cast<int>(second.size()), TRUE) == CSTR_EQUAL;
}

bool startsWithIgnoringCase(std::wstring_view name, std::wstring_view start)
{
    return name.size() >= start.size() && sameNameIgnoringCase(name.substr(0, start.size()), start);
}

bool endsWithIgnoringCase(std::wstring_view name, std::wstring_view end)
{
    return name.size() >= end.size() && sameNameIgnoringCase(name.substr(name.size() - end.size()), end);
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
    // Win32 takes a path with a long path's prefix as it is, without
    // resolving "." or "..": it is read here as the path it names.
    return fullPathOf(withoutLongPathPrefix(path));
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
    bool ours = sameNameIgnoringCase(host, L"localhost") || host == L"127.0.0.1";
    // The computer's own names are asked for only now: most paths are no share.
    for (const COMPUTER_NAME_FORMAT format :
         {ComputerNameNetBIOS, ComputerNameDnsHostname, ComputerNameDnsFullyQualified}) {
        wchar_t name[256];
        DWORD length = ARRAYSIZE(name);
        ours = ours || (::GetComputerNameExW(format, name, &length) &&
                        sameNameIgnoringCase(host, std::wstring_view(name, length)));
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
