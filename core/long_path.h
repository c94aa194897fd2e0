// The prefixes with which Windows takes a path as it is, beyond MAX_PATH
// too ("\\?\", "\\?\UNC\", "\\.\", and the system's own "\??\"), and the
// same path without them: as the player reads it, and as paths are compared.
#pragma once

#include <string>
#include <string_view>

namespace kestrune {

// "\\?\C:\...", "\\.\C:\..." and "\??\C:\..." as "C:\...",
// "\\?\UNC\server\share\..." as "\\server\share\..."; a volume's GUID path,
// a device, or a path without a prefix as it is.
inline std::wstring withoutLongPathPrefix(std::wstring_view path)
{
    if (!path.starts_with(L"\\\\?\\") && !path.starts_with(L"\\\\.\\") &&
        !path.starts_with(L"\\??\\"))
        return std::wstring(path);
    const std::wstring_view rest = path.substr(4);
    // "UNC" in any case; in ASCII, which the prefix is written in.
    const auto upper = [](wchar_t c) { return c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c; };
    const bool unc = rest.size() >= 4 && upper(rest[0]) == L'U' && upper(rest[1]) == L'N' &&
                     upper(rest[2]) == L'C' && rest[3] == L'\\';
    if (unc)
        return L"\\\\" + std::wstring(rest.substr(4));
    if (rest.size() >= 2 && rest[1] == L':')
        return std::wstring(rest);
    return std::wstring(path);
}

}  // namespace kestrune
