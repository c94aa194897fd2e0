// The resolution a window is drawn at. With per-monitor awareness that is its
// monitor's; the functions that tell it are looked up at run time, since
// Windows 7 and 8 lack some of them.
#pragma once

#include <windows.h>

namespace kestrune {

// Windows sends these to a per-monitor aware window; older headers lack them.
inline constexpr UINT kDpiChangedMessage = 0x02E0;         // WM_DPICHANGED
inline constexpr UINT kGetDpiScaledSizeMessage = 0x02E4;   // WM_GETDPISCALEDSIZE

// The DPI of the monitor the window is on (Windows 10 1607: the window's own;
// Windows 8.1: its monitor's, through shcore); before that, the system's.
UINT dpiOfWindow(HWND window);

// The size of the window around a client area of this size, with the frame
// Windows draws at that DPI.
SIZE frameSizeAround(SIZE client, DWORD style, DWORD exStyle, UINT dpi);

// Per-monitor (version 1) windows on Windows 10 1607: the title bar scales
// with the monitor too. Called on WM_NCCREATE; version 2 does it by itself.
void scaleNonClientArea(HWND window);

}  // namespace kestrune
