// The first minute, end to end: the game found where its installer put it,
// the dialog opening where the game is, the folder found or chosen from the
// command line installed into, and the folder in the buttons' tool tip.
#include "end_to_end/gui_fixture.h"
#include "end_to_end/scripted_run.h"
#include "folder/game_folder.h"
#include "texts.h"

#include <optional>

namespace kestrune::test {
namespace {

// Defined by number here and passed to the form in the last test, which sends it through
// sendWithRect because its lParam points to a rectangle.
constexpr UINT kDpiChanged = 0x02E0;  // WM_DPICHANGED

class FirstStartTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // Both registry views are cleared: 64-bit Windows can keep a separate key in each, and one
        // left over in either could still be found.
        GameInstallerKey::remove(KEY_WOW64_32KEY);
        GameInstallerKey::remove(KEY_WOW64_64KEY);
    }

    void expectFoundGameQuestion(RunningProgram& program)
    {
        // Only reads the box and leaves it open, so the caller must answer it next with IDYES or
        // IDNO.
        const BoxContent box = program.box();
        EXPECT_EQ(box.caption, L"kestrune");
        EXPECT_EQ(box.text,
                  L"Le jeu a été trouvé dans « " + game.path() + L" ». Utiliser ce dossier ?");
        EXPECT_FALSE(box.hasIcon);
        // The number of buttons and the id of the default one are compared, not the captions,
        // which the system writes in its own language.
        EXPECT_EQ(box.buttons.size(), 2u);
        EXPECT_EQ(box.defaultButton, IDYES);
        EXPECT_TRUE(box.centredOnScreen);
    }

    // The version installed into the game folder, now stored: its success
    // box, exit 0, the fixture's old files kept.
    void expectInstalledAndStored(RunningProgram& program, wchar_t version)
    {
        expectMessage(program.readAndDismissBox(),
                      (version == L'A' ? texts::kInstalledA : texts::kInstalledB) +
                          std::wstring(kOldFilesKept));
        EXPECT_EQ(program.exitCode(), 0u);
        EXPECT_EQ(storedGameFolderValue(), game.path());
        expectInstalled(version);
        expectOldFilesKept();
    }
};

TEST_F(FirstStartTest, FoundGameYesStoresItAndInstalls)
{
    const GameInstallerKey key(game.path());
    RunningProgram program(programUnderTest());
    program.click(L"Version A");
    expectFoundGameQuestion(program);
    program.answerBox(IDYES);
    expectInstalledAndStored(program, L'A');
}

TEST_F(FirstStartTest, FoundGameNoAsksForTheFileAsBeforeAndSilentStaysThree)
{
    const GameInstallerKey key(game.path());
    {
        // In a block of its own, so that this copy is gone before the scripted run starts. With /B
        // the question comes without a click.
        RunningProgram program(programUnderTest(), {L"/B"});
        expectFoundGameQuestion(program);
        program.answerBox(IDNO);
        expectMessage(program.readAndDismissBox(), texts::kNotConfigured);
        expectMessage(program.readAndDismissBox(), texts::kChooseGameExe);
        program.cancelFileDialog();
        EXPECT_EQ(program.exitCode(), 3u);
    }
    // A script names its folder: no question, nothing stored.
    const ScriptedRun silent = runAsScript(programUnderTest(), {L"/S /A"});
    // The key object is still alive here, so the script gets code 3 with a game there to be found.
    EXPECT_FALSE(silent.showedWindow);
    EXPECT_EQ(silent.errors, "Logiciel pas encore configurer!\r\n");
    EXPECT_EQ(silent.exitCode, 3u);

    EXPECT_FALSE(settingsKeyExists());
    expectGameUntouched();
}

// From the command line the conversation is the button's, but the folder it
// ends with, found or chosen, gets the version the command asked for (the
// window only keeps the chosen one:
// GuiTest.VersionWithoutFolderAsksForItThenEnds).
TEST_F(FirstStartTest, CommandLineInstallsIntoTheFolderFoundOrChosen)
{
    for (const bool found : {true, false}) {
        SCOPED_TRACE(found ? "found, Yes" : "nothing found, the file chosen");
        deleteSettings();
        for (const std::wstring& name : game.entries())
            ASSERT_TRUE(::DeleteFileW((game / name).c_str()));
        writeFile(game / L"ET.exe", oldClient);
        writeFile(game / L"ETDED.exe", oldServer);
        std::optional<GameInstallerKey> key;
        if (found)
            key.emplace(game.path());

        RunningProgram program(programUnderTest(), {L"/B"});
        if (found) {
            expectFoundGameQuestion(program);
            program.answerBox(IDYES);
        } else {
            expectMessage(program.readAndDismissBox(), texts::kNotConfigured);
            expectMessage(program.readAndDismissBox(), texts::kChooseGameExe);
            program.confirmFileDialog(game / L"ET.exe");
        }
        expectInstalledAndStored(program, L'B');
    }
}

// One click on "Ouvrir", the proposed name untouched, confirms the folder
// the dialog opens in: the stored one, else the found one.
TEST_F(FirstStartTest, DialogOpensWhereTheGameIsWithItsNameProposed)
{
    const GameInstallerKey key(game.path());
    const ScratchDir stored(L"kestrune-retenu");
    writeFile(stored / L"ET.exe", oldClient);
    // The found case comes first: accepting the dialog stores a folder, and a stored folder takes
    // precedence over the found one.
    for (const bool isStored : {false, true}) {
        SCOPED_TRACE(isStored ? "stored" : "found");
        if (isStored)
            storeGameFolder(stored.path());
        RunningProgram program(programUnderTest());
        program.click(L"Configurer");
        expectMessage(program.readAndDismissBox(), texts::kChooseGameExe);
        EXPECT_EQ(program.fileDialogName(), L"ET.exe");
        deleteSettings();  // what the dialog confirms is written again
        program.acceptFileDialog();
        const std::wstring expected = isStored ? stored.path() : game.path();
        // Polled, because acceptFileDialog returns once the dialog is gone, which may be before
        // the program has written the folder.
        EXPECT_TRUE(eventually([&] { return storedGameFolderValue() == expected; }))
            << narrow(storedGameFolderValue().value_or(L"(none)"));
        program.closeMainWindow();
        EXPECT_EQ(program.exitCode(), 0u);
    }
    expectGameUntouched();
}

TEST_F(FirstStartTest, ToolTipShowsTheFolderAClickWritesInto)
{
    RunningProgram program(programUnderTest());
    const HWND form = program.mainWindow();
    // In the window's own font, at its resolution: sharp as its buttons.
    const auto expectButtonsFont = [&](HWND button) {
        // The font handles themselves are compared, so a separate font that merely looks alike
        // fails.
        EXPECT_EQ(::SendMessageW(program.toolTip(), WM_GETFONT, 0, 0),
                  ::SendMessageW(button, WM_GETFONT, 0, 0));
    };
    for (const wchar_t* caption : {L"Version A", L"Version B", L"Configurer"}) {
        SCOPED_TRACE(narrow(caption));
        EXPECT_EQ(program.toolTipOver(program.button(caption)), L"Dossier du jeu : pas encore choisi");
    }
    expectButtonsFont(program.button(L"Configurer"));

    program.click(L"Configurer");
    program.dismissBox();
    program.confirmFileDialog(game / L"ET.exe");
    for (const wchar_t* caption : {L"Version A", L"Version B", L"Configurer"}) {
        SCOPED_TRACE(narrow(caption));
        EXPECT_EQ(program.toolTipOver(program.button(caption)), L"Dossier du jeu : " + game.path());
    }

    RECT frame{};
    ::GetWindowRect(form, &frame);
    // The message carries the new resolution for both axes, 144 being 150 % of the usual 96, and a
    // suggested window rectangle. Passing the present frame suggests no move and no new size.
    program.sendWithRect(form, kDpiChanged, MAKEWPARAM(144, 144), frame);
    EXPECT_EQ(program.toolTipOver(program.button(L"Version B")), L"Dossier du jeu : " + game.path());
    // Compared again because a window that makes a new font for the new resolution must hand it to
    // the tool tip as well as to its buttons.
    expectButtonsFont(program.button(L"Version B"));

    program.closeMainWindow();
    EXPECT_EQ(program.exitCode(), 0u);
}

}  // namespace
}  // namespace kestrune::test
