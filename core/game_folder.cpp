#include "game_folder.h"

#include "error.h"
#include "prompts.h"
#include "texts.h"
#include "unique.h"

#include <windows.h>

#include <vector>

namespace kestrune {

std::wstring GameFolder;

namespace {

// Opens the settings key, creating it when missing. An empty owner means the
// key could not be opened; callers decide whether that is worth reporting.
unique_hkey openSettingsKey()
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

void loadGameFolder()
{
    GameFolder.clear();
    const unique_hkey key = openSettingsKey();
    // A key that could not be opened reads as "no value": not configured.
    if (!key)
        return;

    DWORD type = 0;
    DWORD size = 0;
    LSTATUS status = ::RegQueryValueExW(key.get(), kGameFolderValue, nullptr, &type, nullptr, &size);
    if (status == ERROR_FILE_NOT_FOUND)
        return;
    if (status != ERROR_SUCCESS)
        throw Error(texts::registryGetFailed(kGameFolderValue));
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        throw Error(texts::registryWrongType(kGameFolderValue));

    std::vector<wchar_t> data;
    do {
        // Room for an odd byte count and a terminator the data may lack.
        data.assign(size / sizeof(wchar_t) + 2, L'\0');
        size = static_cast<DWORD>((data.size() - 1) * sizeof(wchar_t));
        status = ::RegQueryValueExW(key.get(), kGameFolderValue, nullptr, &type,
                                    reinterpret_cast<BYTE*>(data.data()), &size);
    } while (status == ERROR_MORE_DATA);
    if (status != ERROR_SUCCESS)
        throw Error(texts::registryGetFailed(kGameFolderValue));
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        throw Error(texts::registryWrongType(kGameFolderValue));
    // Taken as stored up to the first NUL; an expandable string stays unexpanded.
    GameFolder = data.data();
}

void storeGameFolder(const std::wstring& folder)
{
    const unique_hkey key = openSettingsKey();
    const DWORD bytes = static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t));
    if (!key || ::RegSetValueExW(key.get(), kGameFolderValue, 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(folder.c_str()),
                                 bytes) != ERROR_SUCCESS)
        throw Error(texts::registrySetFailed(kGameFolderValue));
}

void configureGameFolder(Prompts& prompts)
{
    prompts.showMessage(texts::kChooseGameExe);
    const std::optional<std::wstring> chosen = prompts.chooseFile();
    if (!chosen)
        return;
    std::wstring folder = ExtractFileDir(*chosen);
    storeGameFolder(folder);
    GameFolder = std::move(folder);
}

}  // namespace kestrune
