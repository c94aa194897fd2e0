// Test helper: kestrune itself, window or command line as its arguments say,
// where another program takes the server and the new client between the
// switch's two renames, as a game and its server started at that instant
// would: the server's rename is refused, the client cannot be put back, and
// the switch ends with the mixed pair's warning. Both stay taken until the
// helper ends.
#include "folder/game_folder.h"
#include "program.h"
#include "switch/install.h"
#include "unique.h"

#include <windows.h>

namespace {

kestrune::unique_hfile takenServer;
kestrune::unique_hfile takenClient;

kestrune::unique_hfile take(const wchar_t* name)
{
    return kestrune::unique_hfile(::CreateFileW((kestrune::GameFolder + L"\\" + name).c_str(),
                                                GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
}

void takeBoth()
{
    takenServer = take(L"ETDED.exe");
    takenClient = take(L"ET.exe");
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    kestrune::seams::betweenRenames = takeBoth;
    return kestrune::runProgram(instance);
}
