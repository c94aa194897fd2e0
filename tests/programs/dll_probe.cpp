// Loads a DLL as the program would and says where it came from.
//   dll_probe [--system32-only] [--system-library NAME | --library NAME]
// By default it loads kestrune_probe.dll by its bare name, as any LoadLibraryW
// of the program or of the system would; with --library, NAME so; with
// --system-library, NAME through the program's own loader of System32 DLLs. --system32-only first restricts
// the search as the entry does; without it, the search is Windows 7's before
// KB2533623.
#include "process/system_library.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::wstring folderOf(HMODULE module)
{
    wchar_t path[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(module, path, MAX_PATH);
    const std::wstring name(path, length);
    return name.substr(0, name.find_last_of(L'\\'));
}

std::wstring systemFolder()
{
    wchar_t path[MAX_PATH];
    return std::wstring(path, ::GetSystemDirectoryW(path, MAX_PATH));
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    int next = 1;
    if (next < argc && std::wcscmp(argv[next], L"--system32-only") == 0) {
        kestrune::loadDllsFromSystem32Only();
        ++next;
    }
    HMODULE module = nullptr;
    if (next + 1 < argc && std::wcscmp(argv[next], L"--system-library") == 0)
        module = kestrune::loadOptionalSystemLibrary(argv[next + 1]).release();
    else if (next + 1 < argc && std::wcscmp(argv[next], L"--library") == 0)
        module = ::LoadLibraryW(argv[next + 1]);
    else
        module = ::LoadLibraryW(L"kestrune_probe.dll");
    if (!module) {
        std::printf("not loaded %lu\n", ::GetLastError());
        return 0;
    }
    const std::wstring folder = folderOf(module);
    if (::lstrcmpiW(folder.c_str(), systemFolder().c_str()) == 0)
        std::printf("loaded from System32\n");
    else if (::lstrcmpiW(folder.c_str(), folderOf(nullptr).c_str()) == 0)
        std::printf("loaded from beside the program\n");
    else
        std::printf("loaded from %ls\n", folder.c_str());
    return 0;
}
