// kestrune: puts the old (A) or the new (B) release of the game's client and
// dedicated server into the game folder with one click, or from a shortcut
// or a script with "kestrune.exe /A" or "/B" ("/V" tells which one is there,
// "/S" shows nothing).
#include "program.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    return kestrune::runProgram(instance);
}
