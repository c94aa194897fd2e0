#include "administrator/network_folder.h"

#include <cwctype>

namespace kestrune {

namespace seams {
DriveTypeFunction driveType = ::GetDriveTypeW;
}

namespace {

bool startsWithIgnoringCase(std::wstring_view text, std::wstring_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::towlower(text[i]) != std::towlower(prefix[i]))
            return false;
    return true;
}

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace

bool isNetworkFolder(std::wstring_view folder)
{
    // \\?\ and \\.\ name the same paths, past the system's own parsing.
    if (folder.size() >= 4 && isSeparator(folder[0]) && isSeparator(folder[1]) &&
        (folder[2] == L'?' || folder[2] == L'.') && isSeparator(folder[3])) {
        // \\?\Z:\ET becomes Z:\ET and goes on to the drive test below.
        folder.remove_prefix(4);
        if (startsWithIgnoringCase(folder, L"UNC\\") || startsWithIgnoringCase(folder, L"UNC/"))
            return true;
    } else if (folder.size() >= 2 && isSeparator(folder[0]) && isSeparator(folder[1])) {
        return true;
    }
    if (folder.size() >= 2 && std::iswalpha(folder[0]) && folder[1] == L':') {
        // The view need not end in a null, so the root is rebuilt: Z:\ET asks about Z:\.
        const wchar_t root[] = {folder[0], L':', L'\\', L'\0'};
        return seams::driveType(root) == DRIVE_REMOTE;
    }
    return false;
}

}  // namespace kestrune
