// The command line of the copy our offer starts as administrator: the version,
// the folder itself (as administrator it may run as another Windows user,
// whose registry does not hold the player's folder), and the marker that
// keeps that copy from offering again. And the names the copy is given, which
// must hold in its own logon session: mapped network drives and subst letters
// belong to the session that made them, and the administrator's token, even
// the player's own linked one, has its own session without them.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace kestrune {

// Not for players: it marks the copy our offer started, which must not offer
// again (where Windows could not elevate it, it would offer forever).
inline constexpr std::wstring_view kStartedByOffer = L"/offre";

// One argument quoted so that Windows' rules read exactly it back: the
// backslashes before a quote, or before the closing quote (C:\), are doubled.
std::wstring quoteArgument(std::wstring_view argument);

// The parameters of the copy started by the offer to retry as administrator.
std::wstring offerParameters(bool isVersionA, std::wstring_view folder);

// A file's or a folder's name that holds without the player's drive letters:
// its final path, through a handle, as Windows names it with a drive letter,
// links and letters followed: on a mapped drive the share's UNC path
// (\\server\share\...), through a subst letter the real volume's letter. The
// "\\?\" prefix is kept only where the name is too long without it. The path
// as given when it cannot be opened or Windows will not name it so.
std::wstring pathForEveryToken(const std::wstring& path);

namespace seams {
// GetFinalPathNameByHandleW, replaced by the tests: Wine maps no network
// drive, so never names a file by a share's UNC path.
using FinalPathNameFunction = DWORD(WINAPI*)(HANDLE file, LPWSTR path, DWORD size, DWORD flags);
extern FinalPathNameFunction finalPathName;
}  // namespace seams

}  // namespace kestrune
