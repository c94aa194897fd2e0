/* A DLL dropped beside the program: the search must never find it. Built as
 * kestrune_probe.dll, which does nothing, and as kestrune_mark.dll, which
 * leaves a mark when a process loads it: an empty file named as the DLL
 * with ".loaded" after, beside it. Dropped under a system DLL's name beside
 * a copy of the program, the mark tells whether the program took it. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)reserved;
#ifdef LEAVE_MARK
    if (reason == DLL_PROCESS_ATTACH) {
        static const wchar_t suffix[] = L".loaded";
        wchar_t path[MAX_PATH + sizeof suffix / sizeof *suffix];
        const DWORD length = GetModuleFileNameW(instance, path, MAX_PATH);
        if (length > 0 && length < MAX_PATH) {
            lstrcpyW(path + length, suffix);
            HANDLE mark = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, NULL);
            if (mark != INVALID_HANDLE_VALUE)
                CloseHandle(mark);
        }
    }
#else
    (void)instance;
    (void)reason;
#endif
    return TRUE;
}
