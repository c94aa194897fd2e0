// End to end: the offer to retry as administrator in a folder that refuses
// our writes, from the window and from the command line.
#include "end_to_end/gui_fixture.h"
#include "end_to_end/protected_folder.h"
#include "error.h"
#include "folder/game_folder.h"
#include "texts.h"

namespace kestrune::test {
namespace {

// A player's program under UAC: started with the limited token, in a game
// folder that refuses its writes.
class ProtectedGuiTest : public GuiTest {
protected:
    std::optional<ProtectedFolder> protection;

    void SetUp() override
    {
        GuiTest::SetUp();
        storeGameFolder(game.path());
        protection.emplace(game.path());
        if (!protection->refusesWrites())
            GTEST_SKIP() << "cannot make a folder refuse writes (needs root for a bind mount)";
    }
    void TearDown() override
    {
        endCopiesOf(programUnderTest());  // before the unmount, which a copy would keep busy
        protection.reset();
        GuiTest::TearDown();
    }

    // The question the refusal becomes.
    void expectOffer(RunningProgram& program)
    {
        const BoxContent box = program.box();
        EXPECT_EQ(box.caption, L"kestrune");
        const std::wstring prefix = L"Impossible de créer le fichier \"" + game / L"ET.exe" + L"\". ";
        EXPECT_TRUE(startsWith(box.text, prefix)) << narrow(box.text);
        const std::wstring question =
            L".\r\rWindows protège ce dossier. Réessayer en tant qu'administrateur ?";
        EXPECT_EQ(box.text.substr(box.text.size() - std::min(box.text.size(), question.size())),
                  question)
            << narrow(box.text);
        EXPECT_TRUE(box.hasIcon);
        EXPECT_EQ(box.buttons.size(), 2u);
        EXPECT_EQ(box.defaultButton, IDYES);
    }
    // The question, checked, then answered: IDYES or IDNO.
    void answerOffer(RunningProgram& program, int answer)
    {
        expectOffer(program);
        program.answerBox(answer);
    }

    // The program ended with this code, and the folder, once it takes
    // writes again, holds what it held.
    void expectEndedWithGameUntouched(RunningProgram& program, DWORD code)
    {
        EXPECT_EQ(program.exitCode(), code);
        protection.reset();
        expectGameUntouched();
    }
};

TEST_F(ProtectedGuiTest, NoKeepsTheWindowAndChangesNothing)
{
    RunningProgram program(programUnderTest(), {L"", true});
    program.click(L"Version B");
    answerOffer(program, IDNO);
    EXPECT_TRUE(program.staysOpen());
    EXPECT_TRUE(::IsWindowEnabled(program.mainWindow()));
    protection.reset();
    expectGameUntouched();
    program.closeMainWindow();
    EXPECT_EQ(program.exitCode(), 0u);
}

TEST_F(ProtectedGuiTest, YesInstallsThroughTheElevatedCopy)
{
    RunningProgram program(programUnderTest(), {L"", true});
    program.click(L"Version B");
    expectOffer(program);
    protection->lift();  // what an administrator's rights do on Windows
    program.answerBox(IDYES);

    // The copy shows its own success box while the window waits, disabled.
    const BoxContent box = program.box(Whose::OtherCopy);
    EXPECT_EQ(box.text, std::wstring(texts::kInstalledB) + kOldFilesKept);
    EXPECT_FALSE(::IsWindowEnabled(program.mainWindow()));
    // ... and still answers its messages: it goes on painting meanwhile.
    EXPECT_TRUE(program.answers());
    program.dismissBox(Whose::OtherCopy);

    EXPECT_EQ(program.exitCode(), 0u);
    expectInstalled(L'B');
    expectOldFilesKept();
}

TEST_F(ProtectedGuiTest, CopyThatIsRefusedTooShowsItsErrorAndNeverOffersAgain)
{
    RunningProgram program(programUnderTest(), {L"", true});
    program.click(L"Version A");
    answerOffer(program, IDYES);

    // Wine cannot elevate: the copy is refused as well, and says so once.
    const BoxContent box = program.box(Whose::OtherCopy);
    EXPECT_TRUE(startsWith(box.text, L"Impossible de créer le fichier \"" + game / L"ET.exe"))
        << narrow(box.text);
    EXPECT_EQ(box.buttons, std::vector<std::wstring>{L"OK"});
    program.dismissBox(Whose::OtherCopy);

    // The window is back, usable, and still open.
    EXPECT_TRUE(eventually([&] { return ::IsWindowEnabled(program.mainWindow()) != FALSE; }));
    EXPECT_TRUE(program.staysOpen());
    program.closeMainWindow();
    expectEndedWithGameUntouched(program, 0u);
}

TEST_F(ProtectedGuiTest, CommandLineEndsWithTheCopysCode)
{
    RunningProgram program(programUnderTest(), {L"/A", true});
    answerOffer(program, IDYES);
    program.dismissBox(Whose::OtherCopy);
    expectEndedWithGameUntouched(program, 1u);
}

// No to the offer: the rights were what was missing, and a script can tell.
TEST_F(ProtectedGuiTest, CommandLineNoEndsWithRightsNeeded)
{
    RunningProgram program(programUnderTest(), {L"/B", true});
    answerOffer(program, IDNO);
    expectEndedWithGameUntouched(program, 4u);
}

TEST_F(GuiTest, AdministratorIsNeverOffered)
{
    // Wine's own token is an administrator's: a refusal is just the error box.
    storeGameFolder(game.path());
    ProtectedFolder protection(game.path());
    if (!protection.refusesWrites())
        GTEST_SKIP() << "cannot make a folder refuse writes (needs root for a bind mount)";
    RunningProgram program(programUnderTest(), {L"/B"});
    const BoxContent box = program.readAndDismissBox();
    EXPECT_EQ(box.buttons, std::vector<std::wstring>{L"OK"});
    EXPECT_EQ(program.exitCode(), 1u);
}

// The server running from the protected folder, in the window: the plain
// error box of a file in use (OK alone), never the offer, although Windows
// refused the player for rights first.
TEST_F(ProtectedGuiTest, RunningServerIsInUseNotOffered)
{
    protection.reset();
    writeFile(game / L"ETDED.exe", programBytes());
    const auto before = game.contents();
    protection.emplace(game.path());
    {
        const RunningImage server(game / L"ETDED.exe");
        RunningProgram program(programUnderTest(), {L"", true});
        program.click(L"Version B");
        const BoxContent box = program.readAndDismissBox();
        EXPECT_EQ(box.text, withFullStop(texts::cannotCreateFile(
                                game / L"ETDED.exe", systemErrorText(ERROR_SHARING_VIOLATION))));
        EXPECT_EQ(box.buttons, std::vector<std::wstring>{L"OK"}) << "no offer";
        EXPECT_TRUE(program.staysOpen());
        program.closeMainWindow();
        EXPECT_EQ(program.exitCode(), 0u);
    }
    protection.reset();
    EXPECT_EQ(game.contents(), before);
}

}  // namespace
}  // namespace kestrune::test
