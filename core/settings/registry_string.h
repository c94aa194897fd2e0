// Reading the registry: a key opened for reading only, and a string value
// as the program's settings (settings_key.h) and the game's own installer
// store them.
#pragma once

#include "unique.h"

#include <windows.h>

#include <optional>
#include <string>

namespace kestrune {

// The key at path under root, opened for reading in the given view
// (KEY_WOW64_32KEY, KEY_WOW64_64KEY or 0); an empty owner when it cannot be
// opened, whatever the reason: to a reader, a missing key and a refused one
// both hold no value.
unique_hkey openKeyForReading(HKEY root, const wchar_t* path, REGSAM view = 0);

// The value `name` of an open key: a REG_SZ or REG_EXPAND_SZ taken as stored
// up to its first NUL (an expandable string stays unexpanded); nothing when
// there is no such value. Throws the registry's texts on any other failure
// and on a value of another type.
std::optional<std::wstring> readRegistryString(HKEY key, const wchar_t* name);

}  // namespace kestrune
