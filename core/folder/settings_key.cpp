#include "folder/settings_key.h"

#include <windows.h>

namespace kestrune {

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

void ensureSettingsKey()
{
    // Whether it could be made or not, the window starts: a key that cannot
    // be written is reported when a folder is stored.
    createSettingsKey();
}

}  // namespace kestrune
