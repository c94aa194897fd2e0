#include "system_library.h"

#include <vector>

namespace kestrune {

std::wstring systemLibraryPath(const wchar_t* name)
{
    std::vector<wchar_t> folder(MAX_PATH);
    for (;;) {
        const UINT length = ::GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
        if (length == 0)
            throw Error(systemErrorText(::GetLastError()));
        if (length < folder.size())
            return std::wstring(folder.data(), length) + L"\\" + name;
        folder.resize(length);  // the size it needs, terminator included
    }
}

namespace {

// Where SetDefaultDllDirectories exists, LOAD_LIBRARY_SEARCH_SYSTEM32: what
// the DLL itself imports comes from System32 and nowhere else. Without it
// (Windows 7 before KB2533623, which also lacks the flag),
// LOAD_WITH_ALTERED_SEARCH_PATH looks there first, but would still go on to
// the current folder and PATH for a dependency System32 lacks.
HMODULE loadFromSystem32(const wchar_t* name)
{
    const bool searchFlagsKnown =
        optionalFunction<BOOL(WINAPI*)(DWORD)>(L"kernel32.dll", "SetDefaultDllDirectories") != nullptr;
    return ::LoadLibraryExW(systemLibraryPath(name).c_str(), nullptr,
                            searchFlagsKnown ? LOAD_LIBRARY_SEARCH_SYSTEM32
                                             : LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace

unique_hmodule loadSystemLibrary(const wchar_t* name)
{
    unique_hmodule module(loadFromSystem32(name));
    if (!module)
        throw Error(systemErrorText(::GetLastError()));
    return module;
}

unique_hmodule loadOptionalSystemLibrary(const wchar_t* name)
{
    return unique_hmodule(loadFromSystem32(name));
}

}  // namespace kestrune
