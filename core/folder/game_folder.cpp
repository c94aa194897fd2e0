#include "folder/game_folder.h"

#include "error.h"
#include "folder/registry_string.h"
#include "texts.h"
#include "unique.h"

#include <windows.h>

namespace kestrune {

std::wstring GameFolder;

namespace {

// Opens the settings key, creating it when missing. An empty owner means the
// key could not be opened; callers decide whether that is worth reporting.
unique_hkey createSettingsKey()
{
    unique_hkey key;
    const LSTATUS status = ::RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr,
                                             REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                             key.put(), nullptr);
    if (status != ERROR_SUCCESS)
        key.release();
    return key;
}

}  // namespace

std::wstring ExtractFileDir(std::wstring_view fileName)
{
    const size_t last = fileName.find_last_of(L"\\:");
    if (last == std::wstring_view::npos)
        return {};
    size_t length = last + 1;
    // Drop the separator unless it follows a drive colon or another backslash.
    if (length > 1 && fileName[last] == L'\\' && fileName[last - 1] != L'\\' &&
        fileName[last - 1] != L':')
        --length;
    return std::wstring(fileName.substr(0, length));
}

void ensureSettingsKey()
{
    // Whether it could be made or not, the window starts: a key that cannot
    // be written is reported when a folder is stored.
    createSettingsKey();
}

void loadGameFolder()
{
    GameFolder.clear();
    // Read only: looking at the setting must never write the registry, and
    // a key the player may read but not write still gives its folder.
    unique_hkey key;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS) {
        // A key that could not be opened reads as "no value": not configured.
        key.release();
        return;
    }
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
