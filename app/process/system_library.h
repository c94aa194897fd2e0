// DLLs from System32 and nowhere else: the rule for the whole process, set at
// start, and the system DLLs the program needs only now and then, loaded by
// their full name when first wanted rather than imported (every import is
// loaded, and initialised, at start).
#pragma once

#include "error.h"
#include "unique.h"

#include <windows.h>

#include <string>

namespace kestrune {

// From here on, every DLL loaded by name comes from System32 only: never one
// dropped beside the program (in Downloads, say), even when it runs as
// administrator. Windows 7 has the call only with KB2533623; without it,
// the DLLs the program loads itself are still taken by their full name.
void loadDllsFromSystem32Only();

// System32 itself, as Windows names it ("C:\Windows\system32"): a folder
// every user and every token of the machine has.
std::wstring systemFolder();

// The full name of a DLL in System32. Loaded by it, the DLL can come from
// nowhere else: where Windows 7 lacks SetDefaultDllDirectories (before
// KB2533623), a bare name is looked up beside the program first, and a
// shcore.dll left in Downloads would run in it.
std::wstring systemLibraryPath(const wchar_t* name);

// Loads a DLL of System32 by its full name; throws with the system's text.
unique_hmodule loadSystemLibrary(const wchar_t* name);

// The same for a DLL that older Windows lack (shcore before 8.1): null then.
unique_hmodule loadOptionalSystemLibrary(const wchar_t* name);

// A function of a loaded DLL, typed as its declaration, e.g.
// systemFunction<decltype(&::ShellExecuteExW)>(shell32, "ShellExecuteExW").
template <typename Function>
Function systemFunction(HMODULE module, const char* name)
{
    const FARPROC found = ::GetProcAddress(module, name);
    throwLastErrorIf(!found);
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
