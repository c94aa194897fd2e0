/*
 * Limits the process's DLL search to System32, through a kernel32 function looked up at run time.
 */
#include "dll_search.h"

#include "system_library.h"

#include <windows.h>

namespace kestrune {

void loadDllsFromSystem32Only()
{
    // Windows 7 has it only with KB2533623.
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    const auto setDefaultDllDirectories =
        optionalFunction<SetDefaultDllDirectoriesFn>(L"kernel32.dll", "SetDefaultDllDirectories");
    // Null where kernel32 lacks the function: the search order then stays unchanged.
    if (setDefaultDllDirectories)
        setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace kestrune
