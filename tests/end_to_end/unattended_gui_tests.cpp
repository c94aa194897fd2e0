// Runs nobody watches: in a window station that is not visible (a task run
// whether the user is logged on or not, a service), every run is silent, as
// with "/S"; on the visible desktop the same run still shows its boxes.
#include "administrator/offer_parameters.h"
#include "command_line/command_line.h"
#include "end_to_end/gui_fixture.h"
#include "end_to_end/scripted_run.h"
#include "texts.h"

namespace kestrune::test {
namespace {

TEST_F(GuiTest, HiddenWindowStationRunsAsSilently)
{
    // The game where its installer put it: not even that question is asked.
    const GameInstallerKey key(game.path());
    const HiddenStation station;
    struct Case {
        std::wstring arguments;
        std::string errors;
        DWORD exitCode;
    };
    const Case cases[] = {
        {L"/A", "Logiciel pas encore configurer!\r\n", 3},
        {L"/V", "Logiciel pas encore configurer!\r\n", 3},
        // The window, with nobody to use it: what a script should have said.
        {L"", narrow(std::wstring(texts::kBadCommandLine)) + "\r\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.arguments));
        Script script{c.arguments};
        script.station = &station;
        const ScriptedRun run = runAsScript(programUnderTest(), script);
        EXPECT_FALSE(run.showedWindow);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_EQ(run.exitCode, c.exitCode);
    }
    // Given a folder, it installs there, its text on the standard output.
    Script install{L"/B " + quoteArgument(game.path())};
    install.station = &station;
    const ScriptedRun installed = runAsScript(programUnderTest(), install);
    EXPECT_EQ(installed.exitCode, 0u);
    // The box's bare "\r" become "\r\n".
    EXPECT_EQ(installed.output, narrow(std::wstring(texts::kInstalledB) + L"\r\n\r\n" +
                                       (kOldFilesKept + 2) + L"\r\n"));
    EXPECT_EQ(readFile(game / L"ET.exe"), payloadBytes(L"ET_B"));
    EXPECT_FALSE(settingsKeyExists());

    // The same run on the visible desktop: its boxes, as always.
    deleteSettings();
    RunningProgram program(programUnderTest(), {L"/A"});
    EXPECT_EQ(program.box().text,
              L"Le jeu a été trouvé dans « " + game.path() + L" ». Utiliser ce dossier ?");
    program.answerBox(IDNO);
    expectMessage(program.readAndDismissBox(), texts::kNotConfigured);
    program.dismissBox();
    program.cancelFileDialog();
    EXPECT_EQ(program.exitCode(), 3u);
}

}  // namespace
}  // namespace kestrune::test
