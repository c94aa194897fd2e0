// The command line of the copy our offer starts as administrator: the version,
// the folder itself (as administrator it may run as another Windows user,
// whose registry does not hold the player's folder), and the marker that
// keeps that copy from offering again.
#pragma once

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

}  // namespace kestrune
