// The game folder: the one setting, kept in memory for the run and in the
// current user's registry between runs.
#pragma once

#include <string>
#include <string_view>

namespace kestrune {

class Prompts;

// Empty means "not configured". No trailing backslash, except a drive root.
extern std::wstring GameFolder;

inline constexpr wchar_t kSettingsKey[] = L"Software\\zorvak\\kestrune";
inline constexpr wchar_t kGameFolderValue[] = L"et_pos";

// The folder part of a file name: C:\Jeux\ET\ET.exe gives C:\Jeux\ET,
// C:\ET.exe gives C:\ (a root keeps its backslash), ET.exe gives "".
std::wstring ExtractFileDir(std::wstring_view fileName);

// Loads GameFolder from the registry, creating the (empty) key on first start.
void loadGameFolder();

// Writes the folder to the registry; throws when it cannot.
void storeGameFolder(const std::wstring& folder);

// Asks the user for the game's ET.exe and remembers its folder. A cancelled
// dialog changes nothing; a failed registry write leaves GameFolder as it was.
void configureGameFolder(Prompts& prompts);

}  // namespace kestrune
