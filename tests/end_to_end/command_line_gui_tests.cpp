// End to end: kestrune.exe started with /A, /B, /V or /?, without the window.
#include "administrator/offer_parameters.h"
#include "command_line/command_line.h"
#include "command_line/standard_output.h"
#include "end_to_end/gui_fixture.h"
#include "end_to_end/scripted_run.h"
#include "folder/game_folder.h"
#include "texts.h"

#include <cstdlib>
#include <cstring>
#include <map>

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

// test.sh's empty drive ("R:"), else the system's own: neither holds the game.
// What a failed run may have left on the test's drive goes first.
std::wstring driveWithoutGame()
{
    const char* drive = std::getenv("KESTRUNE_ROOT_DRIVE");
    if (!drive || !*drive)
        return L"C:";
    const std::wstring root(drive, drive + std::strlen(drive));
    for (const wchar_t* file : {L"\\ET.exe", L"\\ETDED.exe"})
        ::DeleteFileW((root + file).c_str());
    return root;
}

// A folder given on the command line must hold the game (ET.exe, or
// ETDED.exe alone for a dedicated server), and the path of either file names
// its folder. Each case as a script runs it, then through the boxes.
TEST_F(GuiTest, CommandLineFolderMustHoldTheGame)
{
    using Files = std::map<std::wstring, std::vector<std::byte>>;
    enum class Holds { Nothing, OtherFiles, Pair, ServerAlone };
    struct Case {
        const char* name;
        Holds holds;            // what the test's game folder holds
        std::wstring argument;  // the folder as typed
        std::wstring folder;    // as the program uses it: refused or switched
        const wchar_t* action;
        std::wstring said;  // the success box; empty: refused
        Files after;        // the game folder after the switch
    };
    const std::wstring drive = driveWithoutGame();
    const std::wstring root = drive + L"\\";
    const auto switched = [&](const wchar_t* client, const wchar_t* server) {
        return Files{{L"ET.exe", payloadBytes(client)}, {L"ET.exe.bak", oldClient},
                     {L"ETDED.exe", payloadBytes(server)}, {L"ETDED.exe.bak", oldServer}};
    };
    const Case cases[] = {
        {"an empty folder, typed with a trailing backslash", Holds::Nothing, game.path() + L"\\",
         game.path(), L"/A", L"", {}},
        {"a folder holding other files", Holds::OtherFiles, game.path(), game.path(), L"/B", L"",
         {}},
        {"a drive root", Holds::Pair, root, root, L"/A", L"", {}},
        // Inside the game's folder, which does not make it the game's.
        {"a folder that does not exist", Holds::Pair, game / L"nulle-part", game / L"nulle-part",
         L"/B", L"", {}},
        {"the path of ET.exe, in upper case", Holds::Pair, game / L"ET.EXE", game.path(), L"/A",
         texts::kInstalledA + std::wstring(kOldFilesKept), switched(L"ET_A", L"ETDED_A")},
        {"the path of ET.exe, in lower case", Holds::Pair, game / L"et.exe", game.path(), L"/B",
         texts::kInstalledB + std::wstring(kOldFilesKept), switched(L"ET_B", L"ETDED_B")},
        {"a dedicated server's folder: ETDED.exe alone", Holds::ServerAlone, game.path(),
         game.path(), L"/B",
         texts::kInstalledB + std::wstring(L"\r\rAncien fichier conservé : ETDED.exe.bak"),
         Files{{L"ET.exe", payloadBytes(L"ET_B")}, {L"ETDED.exe", payloadBytes(L"ETDED_B")},
               {L"ETDED.exe.bak", oldServer}}},
    };
    const auto prepare = [&](Holds holds) {
        deleteSettings();
        for (const std::wstring& name : game.entries())
            ASSERT_TRUE(::DeleteFileW((game / name).c_str())) << narrow(name);
        if (holds == Holds::OtherFiles) {
            // The player's old copies are not the game.
            writeFile(game / L"ET.exe.bak", oldClient);
            writeFile(game / L"ETDED.exe.bak", oldServer);
            writeFile(game / L"lisezmoi.txt", filler(10, 0x41));
        }
        if (holds == Holds::Pair)
            writeFile(game / L"ET.exe", oldClient);
        if (holds == Holds::Pair || holds == Holds::ServerAlone)
            writeFile(game / L"ETDED.exe", oldServer);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool refused = c.said.empty();
        const std::wstring refusal = texts::notGameFolder(c.folder);
        const std::wstring folder = quoteArgument(c.argument);
        {
            SCOPED_TRACE("/S");
            prepare(c.holds);
            const Files before = game.contents();
            const std::vector<std::wstring> rootBefore = entriesOf(drive);
            const ScriptedRun run =
                runAsScript(programUnderTest(), {L"/S " + std::wstring(c.action) + L" " + folder});
            EXPECT_FALSE(run.showedWindow);
            const ScriptedRun question = runAsScript(programUnderTest(), {L"/S /V " + folder});
            EXPECT_FALSE(question.showedWindow);
            if (refused) {
                EXPECT_EQ(run.exitCode, 1u);
                EXPECT_EQ(run.output, "");
                EXPECT_EQ(run.errors, narrow(refusal) + "\r\n");
                EXPECT_EQ(question.exitCode, 1u);
                EXPECT_EQ(question.output, "");
                EXPECT_EQ(question.errors, narrow(refusal) + "\r\n");
                EXPECT_EQ(game.contents(), before) << "written into a folder without the game";
                EXPECT_EQ(entriesOf(drive), rootBefore) << "written into the drive root";
            } else {
                EXPECT_EQ(run.exitCode, 0u);
                EXPECT_EQ(run.output, narrow(asLines(c.said)));
                EXPECT_EQ(run.errors, "");
                EXPECT_EQ(game.contents(), c.after);
                // The question takes the same path, and finds what was switched.
                EXPECT_EQ(question.exitCode, 0u);
                EXPECT_EQ(question.output, c.action[1] == L'A' ? "A\r\n" : "B\r\n");
            }
            EXPECT_FALSE(settingsKeyExists()) << "a folder given, yet the registry was touched";
        }
        {
            SCOPED_TRACE("the boxes");
            prepare(c.holds);
            const Files before = game.contents();
            const std::vector<std::wstring> rootBefore = entriesOf(drive);
            RunningProgram program(programUnderTest(), {std::wstring(c.action) + L" " + folder});
            const BoxContent box = program.box();
            EXPECT_FALSE(program.hasMainWindow());
            program.dismissBox();
            if (refused) {
                expectErrorBox(box, refusal);
                EXPECT_EQ(program.exitCode(), 1u);
                EXPECT_EQ(game.contents(), before);
                EXPECT_EQ(entriesOf(drive), rootBefore);
            } else {
                expectMessage(box, c.said);
                EXPECT_EQ(program.exitCode(), 0u);
                EXPECT_EQ(game.contents(), c.after);
            }
            EXPECT_FALSE(settingsKeyExists());
        }
    }
}

TEST_F(GuiTest, CommandLineWithoutAUsableFolderInstallsNothing)
{
    // Not configured: the same boxes and dialog as the button, cancelled,
    // then exit 3 (a file chosen there is installed into:
    // FirstStartTest.CommandLineInstallsIntoTheFolderFoundOrChosen).
    {
        RunningProgram program(programUnderTest(), {L"/B"});
        expectMessage(program.readAndDismissBox(), texts::kNotConfigured);
        expectMessage(program.readAndDismissBox(), texts::kChooseGameExe);
        program.cancelFileDialog();
        EXPECT_EQ(program.exitCode(), 3u);
        EXPECT_FALSE(settingsKeyExists());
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
                      L"Avec /S : ni fenêtre ni message ; la réussite sur la sortie "
                      L"standard, un échec sur la sortie d'erreur.\r\n"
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
