// End to end, as a script or a scheduled task runs the program: "/S" with
// every outcome, "/V" with and without it, read from the redirected
// standard output and error and the exit code, with nobody to click.
#include "administrator/offer_parameters.h"
#include "command_line/command_line.h"
#include "end_to_end/gui_fixture.h"
#include "end_to_end/protected_folder.h"
#include "end_to_end/scripted_run.h"
#include "error.h"
#include "folder/game_folder.h"
#include "texts.h"

#include <cstdio>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

namespace kestrune::test {
namespace {

// What arrives of a text written with "\r\n" line ends, in UTF-8.
std::string lines(const std::wstring& text) { return narrow(text); }

class ScriptTest : public GuiTest {
protected:
    void holdVersion(const wchar_t* client, const wchar_t* server)
    {
        writeFile(game / L"ET.exe", payloadBytes(client));
        writeFile(game / L"ETDED.exe", payloadBytes(server));
    }
    std::wstring quotedGame() const { return quoteArgument(game.path()); }

    // "/S /A" and "/S /B", each with its folder, started together as a
    // launcher and a scheduled task may start them; letGo, after heldMs, is
    // when the program holding the server lets it go. Their runs, A's first.
    std::pair<ScriptedRun, ScriptedRun> switchBothWays(const std::wstring& folderA,
                                                       const std::wstring& folderB, DWORD heldMs,
                                                       const std::function<void()>& letGo)
    {
        ScriptedRun runA, runB;
        std::thread launcher([&] { runA = runAsScript(programUnderTest(), {L"/S /A " + folderA}); });
        std::thread task([&] { runB = runAsScript(programUnderTest(), {L"/S /B " + folderB}); });
        ::Sleep(heldMs);
        letGo();
        launcher.join();
        task.join();
        EXPECT_EQ(runA.exitCode, 0u) << runA.errors;
        EXPECT_EQ(runB.exitCode, 0u) << runB.errors;
        return {runA, runB};
    }
};

TEST_F(ScriptTest, SilentRunEndsByItselfWithEachOutcome)
{
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::wstring arguments;
        std::string output;
        std::string errors;  // whole, or its start when errorsStartWith
        bool errorsStartWith;
        DWORD exitCode;
    };
    std::optional<FileHolder> gameRunning;
    std::optional<CurrentFolder> runInTheGame;
    const std::string heldClient = lines(L"Impossible de créer le fichier \"" + game / L"ET.exe" + L"\". ");
    const Case cases[] = {
        {"installed", [&] { storeGameFolder(game.path()); }, L"/S /B",
         lines(std::wstring(texts::kInstalledB) +
               L"\r\n\r\nAnciens fichiers conservés : ET.exe.bak, ETDED.exe.bak\r\n"),
         "", false, 0},
        {"already there, folder given, /s after the action",
         [&] { holdVersion(L"ET_A", L"ETDED_A"); }, L"/a /s " + quotedGame(),
         lines(std::wstring(texts::kInstalledA) + L"\r\n"), "", false, 0},
        {"not configured: no dialog", [] {}, L"/S /A", "",
         "Logiciel pas encore configurer!\r\n", false, 3},
        {"a stored folder that is not absolute, run from the game: not configured",
         [&] {
             storeGameFolder(L".");
             runInTheGame.emplace(game.path());
         },
         L"/S /A", "", "Logiciel pas encore configurer!\r\n", false, 3},
        {"a file held for good: in use once the waits are over",
         [&] { gameRunning.emplace(game / L"ET.exe"); }, L"/S /B " + quotedGame(), "", heldClient,
         true, 5},
        {"bad command line: unknown switch", [] {}, L"/S /C", "",
         lines(L"Ligne de commande incorrecte (attendu : /A, /B ou /V, éventuellement /S, puis "
               L"le dossier du jeu entre guillemets)\r\n"),
         false, 2},
        {"bad command line: /S twice", [] {}, L"/s /A /S", "",
         lines(std::wstring(texts::kBadCommandLine) + L"\r\n"), false, 2},
        {"/S after the folder", [] {}, L"/B " + quotedGame() + L" /S",
         lines(std::wstring(texts::kInstalledB) +
               L"\r\n\r\nAnciens fichiers conservés : ET.exe.bak, ETDED.exe.bak\r\n"),
         "", false, 0},
        {"bad command line: a second folder after /S", [] {},
         L"/B " + quotedGame() + L" /S " + quotedGame(), "",
         lines(std::wstring(texts::kBadCommandLine) + L"\r\n"), false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deleteSettings();
        writeFile(game / L"ET.exe", oldClient);
        writeFile(game / L"ETDED.exe", oldServer);
        for (const std::wstring& name : game.entries())
            if (name.ends_with(L".bak"))
                ::DeleteFileW((game / name).c_str());
        // Before: a held file cannot be read. No failing case's preparation
        // changes the files.
        const auto before = game.contents();
        c.prepare();

        const ScriptedRun run = runAsScript(programUnderTest(), {c.arguments});
        gameRunning.reset();
        runInTheGame.reset();
        EXPECT_FALSE(run.showedWindow);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.output, c.output);
        if (c.errorsStartWith) {
            EXPECT_EQ(run.errors.rfind(c.errors, 0), 0u) << run.errors;
            EXPECT_TRUE(run.errors.ends_with(".\r\n")) << run.errors;  // as the error box ends
            EXPECT_EQ(run.errors.find("\r\n"), run.errors.size() - 2) << run.errors;
        } else {
            EXPECT_EQ(run.errors, c.errors);
        }
        if (c.exitCode != 0) {
            EXPECT_EQ(game.contents(), before) << "a failed run changed the folder";
        }
    }
}

// A shortcut's target as Windows writes it for a folder holding a space,
// its last backslash before the closing quote, run from a batch file by cmd,
// which hands the line on as it stands. The C runtime reads that backslash
// and quote as a literal quote that swallows the "/S" after it into the
// folder: read as typed, the folder is switched and the run ends by itself,
// where a box would otherwise wait for a click.
TEST_F(ScriptTest, ShortcutLineWithTheFolderLastBackslashRunsSilently)
{
    const ScratchDir spaced(L"kestrune mes jeux");
    writeFile(spaced / L"ET.exe", oldClient);
    writeFile(spaced / L"ETDED.exe", oldServer);
    const ScratchDir here(L"kestrune-raccourci");
    const std::string batch = "@echo off\r\n\"" + narrow(programUnderTest()) + "\" /B \"" +
                              narrow(spaced.path()) + "\\\" /S\r\n";
    writeFile(here / L"raccourci.bat",
              std::vector<std::byte>(reinterpret_cast<const std::byte*>(batch.data()),
                                     reinterpret_cast<const std::byte*>(batch.data()) + batch.size()));
    wchar_t system[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
    ASSERT_TRUE(length > 0 && length < MAX_PATH);

    const ScriptedRun run = runAsScript(std::wstring(system, length) + L"\\cmd.exe",
                                        {L"/c " + quoteArgument(here / L"raccourci.bat")});
    EXPECT_EQ(run.exitCode, 0u) << run.errors;
    EXPECT_EQ(run.output, lines(std::wstring(texts::kInstalledB) +
                                L"\r\n\r\nAnciens fichiers conservés : ET.exe.bak, ETDED.exe.bak\r\n"));
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(readFile(spaced / L"ET.exe"), payloadBytes(L"ET_B"));
    EXPECT_EQ(readFile(spaced / L"ETDED.exe"), payloadBytes(L"ETDED_B"));
    EXPECT_FALSE(settingsKeyExists()) << "a folder given, yet the registry was touched";
}

TEST_F(ScriptTest, SilentInstallationWritesTheFiles)
{
    storeGameFolder(game.path());
    const ScriptedRun run = runAsScript(programUnderTest(), {L"/b /S"});
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(run.showedWindow);
    expectInstalled(L'B');
    expectOldFilesKept();
    EXPECT_EQ(storedGameFolderValue(), game.path());
}

// A launcher's "/S /A" and a scheduled task's "/S /B" on the same folder at
// the same moment, with a scanner holding the server for a second so that
// both are inside their switch together: one waits for the other, both
// succeed, and the pair is always of one version. A backup is only ever
// made of a file that was not one of ours.
TEST_F(ScriptTest, TwoSwitchesAtOnceLeaveOneVersion)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        holdVersion(L"ET_A", L"ETDED_A");
        unique_hfile scanner(::CreateFileW((game / L"ETDED.exe").c_str(), GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(scanner);
        switchBothWays(quotedGame(), quotedGame(), 1000, [&] { scanner.reset(); });
        EXPECT_EQ(game.entries(), (std::vector<std::wstring>{L"ET.exe", L"ETDED.exe"}))
            << "no backup of our own files, no temporary file";
        EXPECT_TRUE(holdsPair(L'A') || holdsPair(L'B')) << "a mixed pair";
    }
}

// The same through two names of the folder that no look at a path can join
// (a bind mount; on Windows a share reached by its server's name and by its
// address, or two shares of one folder), over a mixed pair (B's client, A's
// server) that "/S /A" and "/S /B" each mend from their own side, with
// another program holding the server (no sharing) for 1.8 s so that both
// switches are under way together: the folder's own lock still has them run
// one after the other. Never a mixed pair with both successes; many rounds,
// each the same race.
TEST_F(ScriptTest, TwoSwitchesThroughTwoNamesOfTheFolderLeaveOneVersion)
{
    const ScratchDir elsewhere(L"kestrune-second-name");
    ASSERT_TRUE(::CreateDirectoryW((elsewhere / L"jeu").c_str(), nullptr));
    const SecondName second(game.path(), elsewhere / L"jeu");
    if (!second.shows())
        GTEST_SKIP() << "cannot show the folder under a second name (needs root for a bind mount)";
    constexpr int kRounds = 12;
    int mixedBothSucceeded = 0, endedA = 0, endedB = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        for (const std::wstring& name : game.entries())
            ASSERT_TRUE(::DeleteFileW((game / name).c_str()));
        holdVersion(L"ET_B", L"ETDED_A");
        std::optional<FileHolder> server(std::in_place, game / L"ETDED.exe");
        const auto [runA, runB] = switchBothWays(quotedGame(), quoteArgument(second.path()), 1800,
                                                 [&] { server.reset(); });
        const bool allA = holdsPair(L'A'), allB = holdsPair(L'B');
        endedA += allA;
        endedB += allB;
        if (!allA && !allB && runA.exitCode == 0 && runB.exitCode == 0)
            ++mixedBothSucceeded;
        EXPECT_TRUE(allA || allB) << "a mixed pair";
        EXPECT_EQ(game.entries(), (std::vector<std::wstring>{L"ET.exe", L"ETDED.exe"}))
            << "no backup of our own files, no temporary file, no lock";
    }
    std::printf("%d rounds: A's pair %d, B's pair %d, mixed with both exits 0: %d\n", kRounds,
                endedA, endedB, mixedBothSucceeded);
    EXPECT_EQ(mixedBothSucceeded, 0);
}

// The server running: in use, at once, with nothing written.
TEST_F(ScriptTest, RunningServerIsInUse)
{
    writeFile(game / L"ETDED.exe", programBytes());
    const auto before = game.contents();
    {
        const RunningImage server(game / L"ETDED.exe");
        const ScriptedRun run = runAsScript(programUnderTest(), {L"/S /B " + quotedGame(), true});
        EXPECT_FALSE(run.showedWindow);
        EXPECT_EQ(run.exitCode, 5u);
        EXPECT_EQ(run.errors, lines(withFullStop(texts::cannotCreateFile(
                                        game / L"ETDED.exe", systemErrorText(ERROR_SHARING_VIOLATION))) +
                                    L"\r\n"));
    }
    EXPECT_EQ(game.contents(), before);
}

// ET.exe that is a folder: said so, nothing written, exit 1.
TEST_F(ScriptTest, ClientThatIsAFolderIsSaidSo)
{
    ASSERT_TRUE(::DeleteFileW((game / L"ET.exe").c_str()));
    ASSERT_TRUE(::CreateDirectoryW((game / L"ET.exe").c_str(), nullptr));
    const ScriptedRun run = runAsScript(programUnderTest(), {L"/S /A " + quotedGame()});
    EXPECT_FALSE(run.showedWindow);
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, lines(L"« " + game / L"ET.exe" +
                                L" » est un dossier et non le programme du jeu : rien n'a été "
                                L"écrit.\r\n"));
    EXPECT_EQ(game.entries(), (std::vector<std::wstring>{L"ET.exe", L"ETDED.exe"}));
    EXPECT_EQ(readFile(game / L"ETDED.exe"), oldServer);
}

// A game folder that lets files be made and not removed, a player's token:
// nothing holds the client, so its refusal is told at once as a want of
// rights (4), not as a file in use (5), and the text names every file the
// switch left there.
TEST_F(ScriptTest, FolderThatKeepsWhatIsMadeInItNeedsRights)
{
    ScriptedRun run;
    std::vector<std::wstring> left;
    {
        const AppendOnlyFolder appendOnly(game.path());
        if (!appendOnly.keepsFiles())
            GTEST_SKIP() << AppendOnlyFolder::kNeeds;
        run = runAsScript(programUnderTest(), {L"/S /A " + quotedGame(), true});
        for (const std::wstring& name : game.entries())
            if (name.ends_with(L".tmp"))
                left.push_back(name);
    }
    EXPECT_FALSE(run.showedWindow);
    EXPECT_EQ(run.exitCode, 4u);
    EXPECT_EQ(run.output, "");
    ASSERT_EQ(left.size(), 2u) << "both temporary files stay";
    EXPECT_EQ(run.errors,
              lines(withFullStop(texts::cannotCreateFile(game / L"ET.exe",
                                                         systemErrorText(ERROR_ACCESS_DENIED))) +
                    L"\r\n\r\nAnciens fichiers conservés : ET.exe.bak, ETDED.exe.bak\r\n\r\n"
                    L"Fichiers temporaires laissés : " + left[0] + L", " + left[1] + L".\r\n"));
    EXPECT_EQ(readFile(game / L"ET.exe"), oldClient);
    EXPECT_EQ(readFile(game / L"ETDED.exe"), oldServer);
}

// A scheduled task or a tool that passes no handles at all: nothing to write
// to, and the run goes on the same.
TEST_F(ScriptTest, SilentRunWithoutStandardHandles)
{
    struct Case {
        std::wstring arguments;
        DWORD exitCode;
    };
    const Case cases[] = {
        {L"/S /A " + quotedGame(), 0},
        {L"/S /V " + quotedGame(), 0},  // now holding A
        {L"/S /B", 3},                  // not configured
        {L"/S /X", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.arguments));
        const ScriptedRun run = runAsScript(programUnderTest(),
                                            {c.arguments, false, Into::Nothing, Into::Nothing});
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_FALSE(run.showedWindow);
    }
    expectInstalled(L'A');
}

// Written to a file, the accents arrive as UTF-8, with no byte-order mark,
// whatever the code page of whoever reads them.
TEST_F(ScriptTest, AccentsReachAFileAsUtf8)
{
    const ScriptedRun run = runAsScript(
        programUnderTest(), {L"/S /A " + quotedGame(), false, Into::File, Into::File});
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.output,
              "La version A (la vieille) a \xC3\xA9t\xC3\xA9 charger avec succ\xC3\xA9s\r\n\r\n"
              "Anciens fichiers conserv\xC3\xA9s : ET.exe.bak, ETDED.exe.bak\r\n");
    EXPECT_EQ(run.errors, "");

    // The standard error alike: a folder without the game, refused.
    const ScriptedRun question =
        runAsScript(programUnderTest(), {L"/S /V C:\\nulle-part", false, Into::File, Into::File});
    EXPECT_EQ(question.exitCode, 1u);
    EXPECT_EQ(question.output, "");
    EXPECT_EQ(question.errors,
              "Le dossier \xC2\xAB C:\\nulle-part \xC2\xBB ne contient ni ET.exe ni ETDED.exe : "
              "ce n'est pas le dossier du jeu.\r\n");
}

// To a console the text goes as UTF-16: the accents show as they are,
// whatever the console's code page.
TEST_F(ScriptTest, AccentsReachAConsoleAsTheyAre)
{
    if (!canRedirectToConsole())
        GTEST_SKIP() << "no console can be made here";
    holdVersion(L"ET_A", L"ETDED_A");
    const ScriptedRun run = runAsScript(
        programUnderTest(), {L"/S /A " + quotedGame(), false, Into::Console, Into::Console});
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(run.showedWindow);
    EXPECT_EQ(run.output, "La version A (la vieille) a \xC3\xA9t\xC3\xA9 charger avec succ\xC3\xA9s\r\n");
}

// "/V": the folder given or the configured one, read and never written;
// the same answer as the window's "(installée)" mark.
TEST_F(ScriptTest, InstalledVersionIsReported)
{
    struct Case {
        const char* name;
        const wchar_t* client;  // a payload, or nullptr for the fixture's unknown file
        const wchar_t* server;
        bool configured;  // asked of the stored folder, not of one given
        std::wstring box;
        std::string word;
        DWORD exitCode;
    };
    const Case cases[] = {
        {"A", L"ET_A", L"ETDED_A", false, L"Version installée : A (la vieille)", "A\r\n", 0},
        {"B, configured", L"ET_B", L"ETDED_B", true, L"Version installée : B (la nouvelle)",
         "B\r\n", 0},
        {"A's client, B's server", L"ET_A", L"ETDED_B", false,
         L"Aucune des deux versions n'est installée dans ce dossier.", "aucune\r\n", 1},
        {"B's client, A's server", L"ET_B", L"ETDED_A", true,
         L"Aucune des deux versions n'est installée dans ce dossier.", "aucune\r\n", 1},
        {"unknown files", nullptr, nullptr, false,
         L"Aucune des deux versions n'est installée dans ce dossier.", "aucune\r\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deleteSettings();
        if (c.client) {
            holdVersion(c.client, c.server);
        } else {
            writeFile(game / L"ET.exe", oldClient);
            writeFile(game / L"ETDED.exe", oldServer);
        }
        if (c.configured)
            storeGameFolder(game.path());
        const std::wstring arguments = c.configured ? L"/V" : L"/v " + quotedGame();
        const auto before = game.contents();

        const ScriptedRun silent = runAsScript(programUnderTest(), {L"/S " + arguments});
        EXPECT_FALSE(silent.showedWindow);
        EXPECT_EQ(silent.output, c.word);
        EXPECT_EQ(silent.errors, "");
        EXPECT_EQ(silent.exitCode, c.exitCode);

        RunningProgram program(programUnderTest(), {arguments});
        expectMessage(program.readAndDismissBox(), c.box);
        EXPECT_EQ(program.exitCode(), c.exitCode);

        EXPECT_EQ(game.contents(), before) << "the question wrote to the folder";
        EXPECT_EQ(settingsKeyExists(), c.configured) << "a folder given, yet the registry was touched";
    }
}

// On a machine where the program never ran: the question reads, and writes
// nothing, not even the settings key.
TEST_F(ScriptTest, InstalledVersionOfNoFolder)
{
    const ScriptedRun silent = runAsScript(programUnderTest(), {L"/V /S"});
    EXPECT_FALSE(silent.showedWindow);
    EXPECT_EQ(silent.output, "");
    EXPECT_EQ(silent.errors, "Logiciel pas encore configurer!\r\n");
    EXPECT_EQ(silent.exitCode, 3u);
    EXPECT_FALSE(settingsKeyExists());

    // The box alone: the question asks for no folder to be chosen.
    RunningProgram program(programUnderTest(), {L"/V"});
    expectMessage(program.readAndDismissBox(), texts::kNotConfigured);
    EXPECT_EQ(program.exitCode(), 3u);
    EXPECT_FALSE(settingsKeyExists());
    expectGameUntouched();

    // Nor does an installation into a folder given.
    EXPECT_EQ(runAsScript(programUnderTest(), {L"/S /A " + quotedGame()}).exitCode, 0u);
    EXPECT_FALSE(settingsKeyExists());
}

// A player's token under UAC, in a game folder that refuses its writes.
class ProtectedScriptTest : public ScriptTest {
protected:
    std::optional<ProtectedFolder> protection;

    // Protects the game folder as it now is.
    bool protect()
    {
        protection.emplace(game.path());
        return protection->refusesWrites();
    }
    void TearDown() override
    {
        endCopiesOf(programUnderTest());  // before the unmount, which a copy would keep busy
        protection.reset();
        ScriptTest::TearDown();
    }
};

TEST_F(ProtectedScriptTest, SilentRefusalOffersNothingAndEndsWithFour)
{
    storeGameFolder(game.path());
    if (!protect())
        GTEST_SKIP() << "cannot make a folder refuse writes (needs root for a bind mount)";
    for (const std::wstring& arguments : {std::wstring(L"/S /A"), L"/B /S " + quotedGame()}) {
        SCOPED_TRACE(narrow(arguments));
        const ScriptedRun run = runAsScript(programUnderTest(), {arguments, true});
        EXPECT_FALSE(run.showedWindow);
        EXPECT_EQ(run.exitCode, 4u);
        EXPECT_EQ(run.output, "");
        // The failure alone, as the box would have begun, without the question.
        const std::string start = lines(L"Impossible de créer le fichier \"" + game / L"ET.exe" + L"\". ");
        EXPECT_EQ(run.errors.rfind(start, 0), 0u) << run.errors;
        EXPECT_TRUE(run.errors.ends_with(".\r\n")) << run.errors;
        EXPECT_EQ(run.errors.find("\r\n"), run.errors.size() - 2) << run.errors;
    }
    protection.reset();
    expectGameUntouched();
}

// The server running from the protected folder: Windows refuses the player
// for rights before it looks at the running program, but what the player
// hears is that the file is in use, at once, and no rights are asked for.
TEST_F(ProtectedScriptTest, RunningServerIsInUseNotRights)
{
    writeFile(game / L"ETDED.exe", programBytes());
    storeGameFolder(game.path());
    const auto before = game.contents();
    if (!protect())
        GTEST_SKIP() << "cannot make a folder refuse writes (needs root for a bind mount)";
    {
        const RunningImage server(game / L"ETDED.exe");
        const ScriptedRun run = runAsScript(programUnderTest(), {L"/S /A", true});
        EXPECT_FALSE(run.showedWindow);
        EXPECT_EQ(run.exitCode, 5u);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors, lines(withFullStop(texts::cannotCreateFile(
                                        game / L"ETDED.exe", systemErrorText(ERROR_SHARING_VIOLATION))) +
                                    L"\r\n"));
    }
    protection.reset();
    EXPECT_EQ(game.contents(), before);
}

// A launcher that puts version A in place before every start of the game:
// when A is already there, nothing is written, so nothing is refused and no
// rights are asked for, from the command line or the window.
TEST_F(ProtectedScriptTest, VersionAlreadyThereIsNotWrittenAgain)
{
    holdVersion(L"ET_A", L"ETDED_A");
    storeGameFolder(game.path());
    const FILETIME client = lastWriteTime(game / L"ET.exe");
    const FILETIME server = lastWriteTime(game / L"ETDED.exe");
    const auto before = game.contents();
    if (!protect())
        GTEST_SKIP() << "cannot make a folder refuse writes (needs root for a bind mount)";

    {
        SCOPED_TRACE("/S /A");
        const ScriptedRun run = runAsScript(programUnderTest(), {L"/S /A", true});
        EXPECT_FALSE(run.showedWindow);
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_EQ(run.output, lines(std::wstring(texts::kInstalledA) + L"\r\n"));
        EXPECT_EQ(run.errors, "");
    }
    for (const bool window : {false, true}) {
        SCOPED_TRACE(window ? "the window" : "/A");
        RunningProgram program(programUnderTest(), {window ? L"" : L"/A", true});
        if (window)
            program.click(texts::kButtonVersionAInstalled);
        const BoxContent box = program.box();
        // The success box, not the question (which OK would not close).
        ASSERT_EQ(box.buttons, std::vector<std::wstring>{L"OK"}) << narrow(box.text);
        expectMessage(box, texts::kInstalledA);
        program.dismissBox();
        EXPECT_EQ(program.exitCode(), 0u);
    }
    protection.reset();
    EXPECT_EQ(game.contents(), before);
    EXPECT_TRUE(lastWriteTime(game / L"ET.exe") == client);
    EXPECT_TRUE(lastWriteTime(game / L"ETDED.exe") == server);
}

}  // namespace
}  // namespace kestrune::test
