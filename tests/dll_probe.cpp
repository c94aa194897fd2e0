// Loads kestrune_probe.dll by its bare name, as any LoadLibraryW of the
// program or of the system would, and says whether it came from beside us.
//   dll_probe [--system32-only]
#include "dll_search.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    if (argc > 1 && std::wcscmp(argv[1], L"--system32-only") == 0)
        kestrune::loadDllsFromSystem32Only();
    const HMODULE probe = ::LoadLibraryW(L"kestrune_probe.dll");
    if (probe)
        std::printf("loaded\n");
    else
        std::printf("not loaded %lu\n", ::GetLastError());
    return 0;
}
