// End to end: kestrune.exe started with /A, /B, /V or /?, without the window.
#include "administrator/offer_parameters.h"
#include "command_line/command_line.h"
#include "end_to_end/gui_fixture.h"
#include "folder/game_folder.h"
#include "texts.h"

namespace kestrune::test {
namespace {

void expectErrorBox(const BoxContent& box, const std::wstring& text)
{
    EXPECT_EQ(box.caption, L"kestrune");
    EXPECT_EQ(box.text, text);
    EXPECT_TRUE(box.hasIcon);
    EXPECT_EQ(box.buttons, std::vector<std::wstring>{L"OK"});
}

TEST_F(GuiTest, CommandLineInstallsWithoutTheWindow)
{
    struct Case {
        std::wstring arguments;
        bool storedFolder;  // the folder as the player configured it
        const wchar_t* client;
        const wchar_t* server;
        std::wstring message;
    };
    const Case cases[] = {
        {L"/b", true, L"ET_B", L"ETDED_B", texts::kInstalledB + std::wstring(kOldFilesKept)},
        {L"/A", true, L"ET_A", L"ETDED_A", texts::kInstalledA},
        // Another folder than the stored one, and no registry at all.
        {L"/B " + quoteArgument(game.path()), false, L"ET_B", L"ETDED_B", texts::kInstalledB},
        {L"/a " + quoteArgument(game.path() + L"\\"), false, L"ET_A", L"ETDED_A", texts::kInstalledA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.arguments));
        deleteSettings();
        if (c.storedFolder)
            storeGameFolder(game.path());
        RunningProgram program(programUnderTest(), {c.arguments});
        const BoxContent box = program.readAndDismissBox();
        expectMessage(box, c.message);
        EXPECT_EQ(program.exitCode(), 0u);
        EXPECT_EQ(readFile(game / L"ET.exe"), payloadBytes(c.client));
        EXPECT_EQ(readFile(game / L"ETDED.exe"), payloadBytes(c.server));
        EXPECT_EQ(settingsKeyExists(), c.storedFolder) << "the registry was touched";
    }
}

TEST_F(GuiTest, CommandLineWithoutAUsableFolderInstallsNothing)
{
    // Not configured: the same boxes and dialog as the button, then exit 3.
    {
        RunningProgram program(programUnderTest(), {L"/B"});
        expectMessage(program.readAndDismissBox(), texts::kNotConfigured);
        expectMessage(program.readAndDismissBox(), texts::kChooseGameExe);
        program.cancelFileDialog();
        EXPECT_EQ(program.exitCode(), 3u);
    }
    // ... even when a folder is chosen there: it is stored, nothing installed.
    {
        RunningProgram program(programUnderTest(), {L"/a"});
        program.dismissBox();
        program.dismissBox();
        program.confirmFileDialog(game / L"ET.exe");
        EXPECT_EQ(program.exitCode(), 3u);
        EXPECT_EQ(storedGameFolderValue(), game.path());
    }
    // A stored value that cannot be read: its error box, then exit 1.
    {
        const DWORD number = 7;
        setRawGameFolderValue(REG_DWORD, &number, sizeof number);
        RunningProgram program(programUnderTest(), {L"/a"});
        expectErrorBox(program.readAndDismissBox(), L"Type de données incorrect pour 'et_pos'");
        EXPECT_EQ(program.exitCode(), 1u);
    }
    // A file held for good: the error box once the waits are over, then
    // exit 5, a file in use.
    {
        deleteSettings();
        FileHolder gameRunning(game / L"ET.exe");
        RunningProgram program(programUnderTest(), {L"/A " + quoteArgument(game.path())});
        const BoxContent box = program.readAndDismissBox();
        EXPECT_TRUE(startsWith(box.text, L"Impossible de créer le fichier \"" + game / L"ET.exe"))
            << narrow(box.text);
        EXPECT_TRUE(box.hasIcon);
        EXPECT_EQ(program.exitCode(), 5u);
    }
    expectGameUntouched();
}

TEST_F(GuiTest, BadCommandLineIsRefusedBeforeAnythingIsRead)
{
    storeGameFolder(game.path());
    const std::wstring cases[] = {
        L"/C",
        L"/A Jeux\\ET",
        L"/A " + quoteArgument(game.path()) + L" encore",
        L"/A /B",
        L"/V /A",
        L"/? /A",
    };
    for (const std::wstring& arguments : cases) {
        SCOPED_TRACE(narrow(arguments));
        RunningProgram program(programUnderTest(), {arguments});
        // Ends in ")": the error box adds no full stop.
        expectErrorBox(program.readAndDismissBox(),
                       L"Ligne de commande incorrecte (attendu : /A, /B ou /V, éventuellement /S, "
                       L"puis le dossier du jeu entre guillemets)");
        EXPECT_EQ(program.exitCode(), 2u);
    }
    expectGameUntouched();
    EXPECT_EQ(storedGameFolderValue(), game.path());
}

// "/?" answers with the forms and the exit codes and reads nothing: with no settings the
// key is not even created, and a stored value that cannot be read would
// show its error box before the answer.
TEST_F(GuiTest, QuestionMarkShowsHowToCallTheProgram)
{
    for (const bool storedValueOfWrongType : {false, true}) {
        SCOPED_TRACE(storedValueOfWrongType ? "stored value of wrong type" : "no settings");
        deleteSettings();
        if (storedValueOfWrongType) {
            const DWORD number = 7;
            setRawGameFolderValue(REG_DWORD, &number, sizeof number);
        }
        RunningProgram program(programUnderTest(), {L"/?"});
        expectMessage(program.readAndDismissBox(),
                      L"kestrune.exe : la fenêtre.\r\n"
                      L"kestrune.exe /A ou /B : installe cette version dans le dossier "
                      L"configuré.\r\n"
                      L"kestrune.exe /B \"D:\\Jeux\\ET\" : installe cette version dans ce "
                      L"dossier.\r\n"
                      L"kestrune.exe /V : indique la version installée.\r\n"
                      L"Avec /S : ni fenêtre ni message, le résultat sur la sortie standard.\r\n"
                      L"Code de sortie : 0 réussi, 1 échec ou aucune version, 2 ligne de "
                      L"commande incorrecte, 3 pas configuré, 4 droits d'administrateur "
                      L"nécessaires, 5 fichier utilisé, 6 changement inachevé.");
        EXPECT_EQ(program.exitCode(), 0u);
        EXPECT_EQ(settingsKeyExists(), storedValueOfWrongType);
    }
    expectGameUntouched();
}

}  // namespace
}  // namespace kestrune::test
