// The game folder: the program's setting, kept in memory for the run
// (GameFolder) and in the settings key's value "et_pos" between runs.
#pragma once

#include <string>
#include <string_view>

namespace kestrune {

// Empty means "not configured". No trailing backslash, except a drive root.
extern std::wstring GameFolder;

// The folder's value in the settings key (settings/settings_key.h). Its name
// reads like a window's position, but the value holds the game folder: the
// name stays, because every player's stored folder is found under it.
inline constexpr wchar_t kGameFolderValue[] = L"et_pos";

// Loads GameFolder from the settings, read only: no key, no value, a key
// that cannot be opened or a folder that is not absolute (files/path.h)
// means "not configured". An absolute folder is taken as stored, unchecked.
void loadGameFolder();

// Writes the folder to the settings; throws when it cannot.
void storeGameFolder(const std::wstring& folder);

// Stores the folder, then makes it the one in use: what choosing it in the
// dialog does, with the same failures.
void adoptGameFolder(std::wstring folder);

}  // namespace kestrune
