/* A do-nothing program whose resources and imports are set per fixture by
 * fixture.rc and CMake, to show that check-exe.sh rejects each defect. */
#include <windows.h>

#ifdef FOREIGN_IMPORT
#include <winver.h>
#endif

#ifdef NEWER_IMPORT
/* Windows 10 1607's; the headers declare it only for Windows 10 builds. */
__declspec(dllimport) UINT WINAPI GetDpiForWindow(HWND window);
#endif

/* The 32-bit fixtures start as the program does (-municode), so that the C
 * runtime imports the same functions as in the release. */
#ifdef WIDE_ENTRY
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int show)
#else
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
#endif
{
    (void)instance;
    (void)previous;
    (void)commandLine;
    (void)show;
#if defined(FOREIGN_IMPORT)
    /* Any call into VERSION.dll: a real DLL, but not one the program may use. */
    return (int)GetFileVersionInfoSizeW(L"kestrune.exe", NULL);
#elif defined(UNLISTED_IMPORT)
    /* A function of an allowed DLL, old enough, but not one the program imports. */
    return (int)Beep(440, 10);
#elif defined(NEWER_IMPORT)
    return (int)GetDpiForWindow(NULL);
#else
    return 0;
#endif
}

#ifdef CONSOLE
int main(void)
{
    return WinMain(GetModuleHandleW(NULL), NULL, GetCommandLineA(), SW_SHOWDEFAULT);
}
#endif
