// End to end: a game or a local server running, or a file another program
// holds, fails the switch with the folder as it was, and is never taken for
// a folder that wants an administrator.
#include "end_to_end/gui_fixture.h"
#include "error.h"
#include "folder/game_folder.h"
#include "texts.h"
#include "window/application.h"

#include <optional>

namespace kestrune::test {
namespace {

// The player's program under UAC (the limited token), so that a refusal
// taken for a protected folder would show the offer.
TEST_F(GuiTest, FileInUseIsAPlainErrorAndTheFolderStaysAsItWas)
{
    enum class Hold { RunningProgram, OpenHandle };
    struct Case {
        const char* what;
        const wchar_t* file;
        Hold hold;
    };
    const Case cases[] = {
        {"local server running", L"ETDED.exe", Hold::RunningProgram},
        {"game running", L"ET.exe", Hold::RunningProgram},
        {"server held open", L"ETDED.exe", Hold::OpenHandle},
        {"client held open", L"ET.exe", Hold::OpenHandle},
    };
    storeGameFolder(game.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(game / L"ET.exe", oldClient);
        writeFile(game / L"ETDED.exe", oldServer);
        if (c.hold == Hold::RunningProgram)
            writeFile(game / c.file, programBytes());
        const auto before = game.contents();
        {
            std::optional<RunningImage> running;
            std::optional<FileHolder> holder;
            if (c.hold == Hold::RunningProgram)
                running.emplace(game / c.file);
            else
                holder.emplace(game / c.file);

            RunningProgram program(programUnderTest(), {L"", true});
            program.click(L"Version B");
            const BoxContent box = program.readAndDismissBox();
            EXPECT_EQ(box.text, withFullStop(texts::cannotCreateFile(
                                    game / c.file, systemErrorText(ERROR_SHARING_VIOLATION))));
            EXPECT_TRUE(box.hasIcon);
            EXPECT_EQ(box.buttons, std::vector<std::wstring>{L"OK"}) << "no offer";
            EXPECT_TRUE(program.staysOpen());
            program.closeMainWindow();
            EXPECT_EQ(program.exitCode(), 0u);
        }
        EXPECT_EQ(game.contents(), before) << "nothing written, no backup left";
    }
}

}  // namespace
}  // namespace kestrune::test
