// The reference for the start-up figure: the least a Win32 program does to
// put one empty window on the screen, built with the same compiler and link
// options as kestrune.exe.
//
// Built a second time with BENCH_LIKE_KESTRUNE: it then also imports what
// kestrune.exe imports and carries the payloads, which tells the cost of
// those apart from that of kestrune's own start-up code.
#include <windows.h>

namespace {

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = L"BenchMinimalWindow";
    if (!::RegisterClassExW(&windowClass))
        return 1;
    HWND window = ::CreateWindowExW(0, windowClass.lpszClassName, L"minimal", WS_OVERLAPPEDWINDOW,
                                    CW_USEDEFAULT, CW_USEDEFAULT, 249, 124, nullptr, nullptr,
                                    instance, nullptr);
    if (!window)
        return 1;
#ifdef BENCH_LIKE_KESTRUNE
    // Never true: only links in what kestrune.exe calls from these DLLs.
    if (show == -1) {
        ::RegCloseKey(HKEY_CURRENT_USER);
        ::DeleteObject(::GetStockObject(DEFAULT_GUI_FONT));
    }
#endif
    ::ShowWindow(window, show);
    ::UpdateWindow(window);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return 0;
}
