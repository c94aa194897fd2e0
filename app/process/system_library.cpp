#include "process/system_library.h"

#include <vector>

namespace kestrune {

std::wstring systemFolder()
{
    std::vector<wchar_t> folder(MAX_PATH);
    for (;;) {
        const UINT length = ::GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
        throwLastErrorIf(length == 0);
        if (length < folder.size())
            return std::wstring(folder.data(), length);
        folder.resize(length);  // the size it needs, terminator included
    }
}

std::wstring systemLibraryPath(const wchar_t* name) { return systemFolder() + L"\\" + name; }

namespace {

using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);

SetDefaultDllDirectoriesFn setDefaultDllDirectories()
{
    return optionalFunction<SetDefaultDllDirectoriesFn>(L"kernel32.dll", "SetDefaultDllDirectories");
}

// Where SetDefaultDllDirectories exists, LOAD_LIBRARY_SEARCH_SYSTEM32: what
// the DLL itself imports comes from System32 and nowhere else. Without it
// (Windows 7 before KB2533623, which also lacks the flag),
// LOAD_WITH_ALTERED_SEARCH_PATH looks there first, but would still go on to
// the current folder and PATH for a dependency System32 lacks.
HMODULE loadFromSystem32(const wchar_t* name)
{
    return ::LoadLibraryExW(systemLibraryPath(name).c_str(), nullptr,
                            setDefaultDllDirectories() ? LOAD_LIBRARY_SEARCH_SYSTEM32
                                                       : LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace

void loadDllsFromSystem32Only()
{
    if (const auto setDirectories = setDefaultDllDirectories())
        setDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

unique_hmodule loadSystemLibrary(const wchar_t* name)
{
    unique_hmodule module(loadFromSystem32(name));
    throwLastErrorIf(!module);
    return module;
}

unique_hmodule loadOptionalSystemLibrary(const wchar_t* name)
{
    return unique_hmodule(loadFromSystem32(name));
}

}  // namespace kestrune
