// System DLLs the program needs only now and then, loaded when first wanted
// rather than imported: every import is loaded, and initialised, at start.
#pragma once

#include "error.h"
#include "unique.h"

#include <windows.h>

namespace kestrune {

// Loads a system DLL by name; throws with the system's text. The entry has
// limited the search to System32 (and these are known DLLs besides).
inline unique_hmodule loadSystemLibrary(const wchar_t* name)
{
    unique_hmodule module(::LoadLibraryW(name));
    if (!module)
        throw Error(systemErrorText(::GetLastError()));
    return module;
}

// A function of a loaded DLL, typed as its declaration, e.g.
// systemFunction<decltype(&::ShellExecuteExW)>(shell32, "ShellExecuteExW").
template <typename Function>
Function systemFunction(HMODULE module, const char* name)
{
    const FARPROC found = ::GetProcAddress(module, name);
    if (!found)
        throw Error(systemErrorText(::GetLastError()));
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

// A function that only newer Windows have, or null: the caller falls back to
// what older Windows offer. A missing import would stop the program from
// starting at all.
template <typename Function>
Function optionalFunction(HMODULE module, const char* name)
{
    const FARPROC found = module ? ::GetProcAddress(module, name) : nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

// The same, in a DLL the program has loaded already (kernel32, user32).
template <typename Function>
Function optionalFunction(const wchar_t* loadedModule, const char* name)
{
    return optionalFunction<Function>(::GetModuleHandleW(loadedModule), name);
}

}  // namespace kestrune
