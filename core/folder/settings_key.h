// The program's settings key in the current user's registry, where every
// setting is kept between runs, and its making: the window's start makes it
// empty when missing, as it always has, and a setting stored makes it too.
#pragma once

#include "unique.h"

namespace kestrune {

inline constexpr wchar_t kSettingsKey[] = L"Software\\zorvak\\kestrune";

// Creates the (empty) settings key when missing, as the window's start has
// always done; nothing else creates it but a setting being stored.
void ensureSettingsKey();

// Opens the settings key for writing, creating it when missing. An empty
// owner means the key could not be opened; callers decide whether that is
// worth reporting.
unique_hkey createSettingsKey();

}  // namespace kestrune
