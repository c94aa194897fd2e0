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

// LOAD_WITH_ALTERED_SEARCH_PATH: what the DLL itself imports is then looked
// up in System32 first too, not beside the program.
HMODULE loadFromSystem32(const wchar_t* name)
{
    return ::LoadLibraryExW(systemLibraryPath(name).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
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
