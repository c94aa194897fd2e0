#include "folder/game_folder.h"

#include "error.h"
#include "folder/registry_string.h"
#include "folder/settings_key.h"
#include "texts.h"
#include "unique.h"

#include <windows.h>

namespace kestrune {

std::wstring GameFolder;

void loadGameFolder()
{
    GameFolder.clear();
    // Read only: looking at the setting must never write the registry, and
    // a key the player may read but not write still gives its folder.
    const unique_hkey key = openKeyForReading(HKEY_CURRENT_USER, kSettingsKey);
    if (!key)
        return;  // a key that could not be opened reads as "no value": not configured
    GameFolder = readRegistryString(key.get(), kGameFolderValue).value_or(std::wstring());
}

void storeGameFolder(const std::wstring& folder)
{
    const unique_hkey key = createSettingsKey();
    const DWORD bytes = static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t));
    if (!key || ::RegSetValueExW(key.get(), kGameFolderValue, 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(folder.c_str()),
                                 bytes) != ERROR_SUCCESS)
        throw Error(texts::registrySetFailed(kGameFolderValue));
}

void adoptGameFolder(std::wstring folder)
{
    storeGameFolder(folder);
    GameFolder = std::move(folder);
}

}  // namespace kestrune
