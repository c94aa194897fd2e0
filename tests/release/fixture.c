/* A do-nothing program whose resources and imports are set per fixture by
 * fixture.rc and CMake, to show that check-exe.sh rejects each defect. */
#include <windows.h>

#ifdef FOREIGN_IMPORT
#include <winver.h>
#endif

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    (void)instance;
    (void)previous;
    (void)commandLine;
    (void)show;
#ifdef FOREIGN_IMPORT
    /* Any call into VERSION.dll: a real DLL, but not one the program may use. */
    return (int)GetFileVersionInfoSizeW(L"kestrune.exe", NULL);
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
