/*
 * Finds a window's DPI by asking the most specific source first: user32 for the window itself,
 * then shcore for its monitor, then the screen's device context. A source that is absent, fails or
 * reports 0 hands over to the next. The frame and title bar helpers look up their user32 functions
 * at run time in the same way.
 */
#include "window/monitor_dpi.h"

#include "process/system_library.h"
#include "unique.h"

namespace kestrune {

namespace {

UINT systemDpi()
{
    const unique_screen_dc screen(::GetDC(nullptr));
    const int dpi = screen ? ::GetDeviceCaps(screen.get(), LOGPIXELSY) : 0;
    // Without a usable answer this falls back to 96, so callers never receive a DPI of 0.
    return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

// Windows 8.1's way: shcore is loaded only where user32 cannot tell.
UINT monitorDpi(HWND window)
{
    using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI
    // Kept for the whole run; Windows 7 and 8 have none.
    static const HMODULE shcore = loadOptionalSystemLibrary(L"shcore.dll").release();
    const auto getDpiForMonitor = optionalFunction<GetDpiForMonitorFn>(shcore, "GetDpiForMonitor");
    UINT dpiX = 0, dpiY = 0;
    if (getDpiForMonitor &&
        SUCCEEDED(getDpiForMonitor(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST),
                                   kEffectiveDpi, &dpiX, &dpiY)) &&
        dpiY > 0)
        return dpiY;
    return systemDpi();
}

}  // namespace

UINT dpiOfWindow(HWND window)
{
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow =
        optionalFunction<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow");
    if (getDpiForWindow) {
        if (const UINT dpi = getDpiForWindow(window))
            return dpi;
    }
    return monitorDpi(window);
}

SIZE frameSizeAround(SIZE client, DWORD style, DWORD exStyle, UINT dpi)
{
    using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi =
        optionalFunction<AdjustWindowRectExForDpiFn>(L"user32.dll", "AdjustWindowRectExForDpi");
    RECT frame{0, 0, client.cx, client.cy};
    // The rectangle starts at 0,0, so the frame pushes left and top below zero: a client width of
    // 300 with 8 pixel borders gives -8 to 308, hence 316. The fallback takes no DPI and ignores
    // the one passed in.
    if (!adjustForDpi || !adjustForDpi(&frame, style, FALSE, exStyle, dpi))
        ::AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

void scaleNonClientArea(HWND window)
{
    using EnableNonClientDpiScalingFn = BOOL(WINAPI*)(HWND);
    static const auto enable =
        optionalFunction<EnableNonClientDpiScalingFn>(L"user32.dll", "EnableNonClientDpiScaling");
    if (enable)
        enable(window);
}

}  // namespace kestrune
