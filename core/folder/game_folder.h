// The game folder: the one setting, kept in memory for the run and in the
// current user's registry between runs.
#pragma once

#include <string>
#include <string_view>

namespace kestrune {

// Empty means "not configured". No trailing backslash, except a drive root.
extern std::wstring GameFolder;

inline constexpr wchar_t kSettingsKey[] = L"Software\\zorvak\\kestrune";
inline constexpr wchar_t kGameFolderValue[] = L"et_pos";

// The folder part of a file name: C:\Jeux\ET\ET.exe gives C:\Jeux\ET,
// C:\ET.exe gives C:\ (a root keeps its backslash), ET.exe gives "".
std::wstring ExtractFileDir(std::wstring_view fileName);

// Creates the (empty) settings key when missing, as the window's start has
// always done; nothing else creates it.
void ensureSettingsKey();

// Loads GameFolder from the registry, opened for reading only: no key, no
// value or a key that cannot be opened means "not configured".
void loadGameFolder();

// Writes the folder to the registry; throws when it cannot.
void storeGameFolder(const std::wstring& folder);

// Stores the folder, then makes it the one in use: what choosing it in the
// dialog does, with the same failures.
void adoptGameFolder(std::wstring folder);

}  // namespace kestrune
