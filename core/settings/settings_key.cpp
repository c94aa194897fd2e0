#include "settings/settings_key.h"

#include "error.h"
#include "settings/registry_string.h"
#include "texts.h"
#include "unique.h"

#include <windows.h>

namespace kestrune {

namespace {

// The settings key opened for writing, created when missing; an empty owner
// when it could not be opened.
unique_hkey createSettingsKey()
{
    unique_hkey key;
    const LSTATUS status = ::RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr,
                                             REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                             key.put(), nullptr);
    // Windows says nothing of the handle after a failed call: whatever it
    // left there is dropped unclosed, never closed as a key of ours.
    if (status != ERROR_SUCCESS)
        key.release();
    return key;
}

}  // namespace

void ensureSettingsKey()
{
    createSettingsKey();
}

std::optional<std::wstring> readSetting(const wchar_t* name)
{
    // Read only: looking at a setting must never write the registry, and a
    // key the player may read but not write still gives its values.
    const unique_hkey key = openKeyForReading(HKEY_CURRENT_USER, kSettingsKey);
    if (!key)
        return std::nullopt;  // a key that could not be opened holds no value
    return readRegistryString(key.get(), name);
}

void writeSetting(const wchar_t* name, const std::wstring& value)
{
    const unique_hkey key = createSettingsKey();
    const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    if (!key || ::RegSetValueExW(key.get(), name, 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(value.c_str()),
                                 bytes) != ERROR_SUCCESS)
        throw Error(texts::registrySetFailed(name));
}

}  // namespace kestrune
