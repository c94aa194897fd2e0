// The program's settings: one key of the current user's registry, where
// every setting is kept between runs, and the reading and writing of its
// string values. Reading opens the key for reading only and never makes
// it; the window's start makes it, empty, when missing, and a setting
// stored makes it too.
#pragma once

#include <optional>
#include <string>

namespace kestrune {

inline constexpr wchar_t kSettingsKey[] = L"Software\\zorvak\\kestrune";

// Creates the (empty) settings key when missing, at the window's start;
// nothing else creates it but a setting being stored. Whether it could be
// made or not, the window starts: a key that cannot be written is reported
// when a setting is stored.
void ensureSettingsKey();

// The string value `name` of the settings key, as readRegistryString takes
// it; nothing when the key or the value is missing, or the key cannot be
// opened for reading. Throws the registry's texts on any other failure and
// on a value of another type.
std::optional<std::wstring> readSetting(const wchar_t* name);

// Writes the string value `name` of the settings key, creating the key when
// missing; throws the registry's text naming the value when it cannot.
void writeSetting(const wchar_t* name, const std::wstring& value);

}  // namespace kestrune
