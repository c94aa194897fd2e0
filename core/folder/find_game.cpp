#include "folder/find_game.h"

#include "error.h"
#include "files/path.h"
#include "settings/registry_string.h"
#include "unique.h"

#include <windows.h>

#include <optional>

namespace kestrune {

namespace {

constexpr wchar_t kGameKey[] = L"SOFTWARE\\Activision\\Wolfenstein - Enemy Territory";
constexpr wchar_t kGameFolderName[] = L"Wolfenstein - Enemy Territory";
constexpr wchar_t kWindowsKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// A string of HKEY_LOCAL_MACHINE in the given view, or nothing: a key or a
// value that is missing, unreadable or of another type only means that the
// game is not found that way.
std::optional<std::wstring> machineString(const wchar_t* path, const wchar_t* name, REGSAM view)
{
    const unique_hkey key = openKeyForReading(HKEY_LOCAL_MACHINE, path, view);
    if (!key)
        return std::nullopt;
    try {
        return readRegistryString(key.get(), name);
    } catch (const Error&) {
        return std::nullopt;
    }
}

// The folder as the dialog gives it: trailing backslashes dropped, except
// the one of a drive root.
std::wstring asStored(std::wstring folder)
{
    while (folder.size() > 1 && folder.back() == L'\\' &&
           !(folder.size() == 3 && folder[1] == L':'))
        folder.pop_back();
    return folder;
}

// A name inside a stored folder, a root's backslash not doubled.
std::wstring inside(const std::wstring& folder, const wchar_t* name)
{
    return folder + (folder.ends_with(L'\\') ? L"" : L"\\") + name;
}

// Only an absolute folder counts: any other would be read from the current
// folder, which is nowhere the game was installed.
bool holdsGame(const std::wstring& folder)
{
    if (!isAbsolutePath(folder))
        return false;
    const std::wstring file = inside(folder, L"ET.exe");
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::wstring findGame()
{
    // Windows' own record of its Program Files folders, read in the 64-bit
    // view: there a 64-bit Windows names both, the native one
    // "ProgramFilesDir" and the 32-bit one "ProgramFilesDir (x86)", whereas
    // the 32-bit view (like a 32-bit process's %ProgramFiles%) calls the
    // 32-bit one "ProgramFilesDir". A 32-bit Windows has one view and one
    // folder, without "(x86)": that folder is both.
    const std::optional<std::wstring> native =
        machineString(kWindowsKey, L"ProgramFilesDir", KEY_WOW64_64KEY);
    std::optional<std::wstring> x86 =
        machineString(kWindowsKey, L"ProgramFilesDir (x86)", KEY_WOW64_64KEY);
    if (!x86)
        x86 = native;

    std::optional<std::wstring> candidates[] = {
        machineString(kGameKey, L"InstallPath", KEY_WOW64_32KEY),
        x86 ? std::optional(inside(asStored(*x86), kGameFolderName)) : std::nullopt,
        native ? std::optional(inside(asStored(*native), kGameFolderName)) : std::nullopt,
    };
    for (const std::optional<std::wstring>& candidate : candidates) {
        if (candidate && holdsGame(asStored(*candidate)))
            return asStored(*candidate);
    }
    return {};
}

}  // namespace kestrune
