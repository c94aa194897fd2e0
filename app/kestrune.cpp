// kestrune: puts the old (A) or the new (B) release of the game's client and
// dedicated server into the game folder with one click.
#include "Unit1.h"
#include "application.h"
#include "error.h"
#include "game_folder.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    using namespace kestrune;
    TApplication application(instance);
    try {
        TForm1 Form1(application);
        application.run(Form1.handle());
    } catch (const Error& error) {
        // Only the window's own creation can fail this far out.
        application.showError(error.message());
        return 1;
    }
    GameFolder.clear();
    return 0;
}
