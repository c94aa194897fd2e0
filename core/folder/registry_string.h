// Reading a string value of the registry, as the settings and the game's own
// installer store them.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace kestrune {

// The value `name` of an open key: a REG_SZ or REG_EXPAND_SZ taken as stored
// up to its first NUL (an expandable string stays unexpanded); nothing when
// there is no such value. Throws the registry's texts on any other failure
// and on a value of another type.
std::optional<std::wstring> readRegistryString(HKEY key, const wchar_t* name);

}  // namespace kestrune
