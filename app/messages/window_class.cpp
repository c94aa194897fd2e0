#include "messages/window_class.h"

#include "error.h"

namespace kestrune {

void registerWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure,
                         const WindowClassLook& look)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = look.icon;
    windowClass.hCursor = look.cursor;
    windowClass.hbrBackground = look.background;
    windowClass.lpszClassName = name;
    throwLastErrorIf(!::RegisterClassExW(&windowClass) &&
                     ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS);
}

}  // namespace kestrune
