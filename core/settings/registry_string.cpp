#include "settings/registry_string.h"

#include "error.h"
#include "texts.h"

#include <vector>

namespace kestrune {

unique_hkey openKeyForReading(HKEY root, const wchar_t* path, REGSAM view)
{
    unique_hkey key;
    // Windows says nothing of the handle after a failed open: whatever it
    // left there is dropped unclosed, never closed as a key of ours.
    if (::RegOpenKeyExW(root, path, 0, KEY_READ | view, key.put()) != ERROR_SUCCESS)
        key.release();
    return key;
}

std::optional<std::wstring> readRegistryString(HKEY key, const wchar_t* name)
{
    DWORD type = 0;
    DWORD size = 0;
    LSTATUS status = ::RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
    if (status == ERROR_FILE_NOT_FOUND)
        return std::nullopt;
    if (status != ERROR_SUCCESS)
        throw Error(texts::registryGetFailed(name));
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        throw Error(texts::registryWrongType(name));

    std::vector<wchar_t> data;
    do {
        // Room for an odd byte count and a terminator the data may lack.
        data.assign(size / sizeof(wchar_t) + 2, L'\0');
        size = static_cast<DWORD>((data.size() - 1) * sizeof(wchar_t));
        status = ::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                                    &size);
    } while (status == ERROR_MORE_DATA);
    if (status != ERROR_SUCCESS)
        throw Error(texts::registryGetFailed(name));
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        throw Error(texts::registryWrongType(name));
    return std::wstring(data.data());
}

}  // namespace kestrune
