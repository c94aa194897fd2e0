// The folder a command line names: taken as the program then uses it, and
// only when it holds the game; the path of one of the game's files names
// its folder.
#include "command_line/given_folder.h"
#include "support.h"
#include "texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace kestrune::test {
namespace {

// A folder given is taken as the program then uses it, and only when it
// holds the game; the path of one of the game's files names its folder.
TEST(CommandLineTest, GivenFolderMustHoldTheGame)
{
    const ScratchDir game(L"kestrune-donne");
    writeFile(game / L"ET.exe", filler(10, 0xC1));
    const ScratchDir server(L"kestrune-serveur");
    writeFile(server / L"ETDED.exe", filler(10, 0x5E));
    // A folder named as the client is no client.
    const ScratchDir other(L"kestrune-autre");
    ASSERT_TRUE(::CreateDirectoryW((other / L"ET.exe").c_str(), nullptr));
    std::wstring slashes = game.path();
    std::replace(slashes.begin(), slashes.end(), L'\\', L'/');
    const size_t lastSeparator = game.path().find_last_of(L'\\');
    const std::wstring name = game.path().substr(lastSeparator + 1);

    struct Case {
        std::wstring argument;
        std::wstring folder;  // as the program uses it
        bool refused;
    };
    const Case cases[] = {
        {game.path(), game.path(), false},
        {game.path() + L"\\", game.path(), false},
        {slashes + L"/", game.path(), false},
        {game / L"." + L"\\..\\" + name, game.path(), false},
        {game / L"ET.exe", game.path(), false},
        {game / L"ET.exe\\", game.path(), false},
        {server.path(), server.path(), false},
        {server / L"etded.EXE", server.path(), false},
        {other.path(), other.path(), true},
        {other / L"ET.exe", other / L"ET.exe", true},
        {game / L"ETDED.exe", game / L"ETDED.exe", true},  // no such file here
        {game / L"ET.exe\\ET.exe", game / L"ET.exe\\ET.exe", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.argument));
        if (c.refused) {
            EXPECT_EQ(failureOf([&] { givenGameFolder(c.argument); }),
                      texts::notGameFolder(c.folder));
        } else {
            EXPECT_EQ(givenGameFolder(c.argument), c.folder);
        }
    }
}

}  // namespace
}  // namespace kestrune::test
