/*
 * Runs loadGameFolder once, then ends with exit code 0.
 */
#include "game_folder.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    kestrune::loadGameFolder();
    return 0;
}
