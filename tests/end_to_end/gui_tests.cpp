// End-to-end: the real kestrune.exe in a real window, driven from outside.
#include "end_to_end/gui_fixture.h"
#include "folder/game_folder.h"
#include "texts.h"
#include "versions/payload.h"

#include <gtest/gtest.h>

namespace kestrune::test {
namespace {

TEST_F(GuiTest, WindowLayoutAndFocus)
{
    RunningProgram program(programUnderTest());
    const HWND form = program.mainWindow();
    EXPECT_EQ(windowText(form), L"kestrune (By zorvak)");

    const LONG style = ::GetWindowLongW(form, GWL_STYLE);
    const LONG exStyle = ::GetWindowLongW(form, GWL_EXSTYLE);
    EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));

    RECT client;
    ::GetClientRect(form, &client);
    EXPECT_EQ(client.right, 233);
    EXPECT_EQ(client.bottom, 97);

    // Centred on the screen.
    RECT frame;
    ::GetWindowRect(form, &frame);
    EXPECT_NEAR((frame.left + frame.right) / 2, ::GetSystemMetrics(SM_CXSCREEN) / 2, 1);
    EXPECT_NEAR((frame.top + frame.bottom) / 2, ::GetSystemMetrics(SM_CYSCREEN) / 2, 1);

    struct Expected {
        const wchar_t* caption;
        RECT rect;
    };
    const Expected buttons[] = {
        {L"Version A", {8, 16, 113, 57}},
        {L"Version B", {120, 16, 225, 57}},
        {L"Configurer", {8, 64, 193, 89}},
        {L"?", {200, 64, 225, 89}},
    };
    for (const Expected& expected : buttons) {
        const RECT rect = childRect(program.button(expected.caption));
        EXPECT_TRUE(EqualRect(&rect, &expected.rect))
            << narrow(expected.caption) << ": " << rect.left << "," << rect.top << ","
            << rect.right << "," << rect.bottom;
    }
    // Labels stand at their place, sized to their captions.
    for (const auto& [caption, left] : {std::pair{L"La vieille version:", 8},
                                        std::pair{L"La nouvelle version:", 120}}) {
        const HWND label = ::FindWindowExW(form, nullptr, L"Static", caption);
        ASSERT_TRUE(label) << narrow(caption);
        const RECT rect = childRect(label);
        EXPECT_EQ(rect.left, left);
        EXPECT_EQ(rect.top, 0);
        EXPECT_GT(rect.right - rect.left, 40);
        EXPECT_GE(rect.bottom - rect.top, 12);
    }

    // Focus starts on Configurer; Tab follows Configurer, A, B, ?, and back.
    const HWND order[] = {program.button(L"Configurer"), program.button(L"Version A"),
                          program.button(L"Version B"), program.button(L"?"),
                          program.button(L"Configurer")};
    EXPECT_EQ(program.focus(), order[0]);
    for (size_t i = 1; i < std::size(order); ++i) {
        program.pressKey(program.focus(), VK_TAB);
        EXPECT_TRUE(eventually([&] { return program.focus() == order[i]; }))
            << "after " << i << " Tab presses";
    }


    // Shift+Tab goes back, as real keys from the keyboard.
    ::SetForegroundWindow(form);
    INPUT keys[4] = {};
    const WORD sequence[4][2] = {{VK_SHIFT, 0}, {VK_TAB, 0}, {VK_TAB, KEYEVENTF_KEYUP},
                                 {VK_SHIFT, KEYEVENTF_KEYUP}};
    for (int i = 0; i < 4; ++i) {
        keys[i].type = INPUT_KEYBOARD;
        keys[i].ki.wVk = sequence[i][0];
        keys[i].ki.dwFlags = sequence[i][1];
    }
    ASSERT_EQ(::SendInput(4, keys, sizeof(INPUT)), 4u);
    EXPECT_TRUE(eventually([&] { return program.focus() == order[3]; })) << "Shift+Tab from Configurer";

    program.closeMainWindow();
    EXPECT_EQ(program.exitCode(), 0u);
}

int zeroHeightOfFont(int height)
{
    const HDC dc = ::CreateCompatibleDC(nullptr);
    const HFONT font = ::CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                     DEFAULT_PITCH | FF_DONTCARE, L"MS Sans Serif");
    const HGDIOBJ previous = ::SelectObject(dc, font);
    SIZE size{};
    ::GetTextExtentPoint32W(dc, L"0", 1, &size);
    ::SelectObject(dc, previous);
    ::DeleteObject(font);
    ::DeleteDC(dc);
    return size.cy;
}

TEST_F(GuiTest, LargerScreenResolutionScalesFontAndLayout)
{
    // At 120 dpi the -11 px font becomes -14 px, and everything grows by the
    // height of its "0" over 13.
    const ScreenDpi dpi(120);
    const int zero = zeroHeightOfFont(-14);
    ASSERT_GT(zero, 13);
    const auto scaled = [&](int design) { return ::MulDiv(design, zero, 13); };

    RunningProgram program(programUnderTest());
    RECT client;
    ::GetClientRect(program.mainWindow(), &client);
    EXPECT_EQ(client.right, scaled(233));
    EXPECT_EQ(client.bottom, scaled(97));
    const RECT configure = childRect(program.button(L"Configurer"));
    const RECT expected{scaled(8), scaled(64), scaled(8) + scaled(185), scaled(64) + scaled(25)};
    EXPECT_TRUE(EqualRect(&configure, &expected))
        << configure.left << "," << configure.top << "," << configure.right << "," << configure.bottom;
    program.closeMainWindow();
    EXPECT_EQ(program.exitCode(), 0u);
}

TEST_F(GuiTest, ApplicationWindowCarriesTheTitle)
{
    // The title comes from the executable's own name.
    ScratchDir copies{L"kestrune-copies"};
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"kestrune.exe", L"kestrune"},
        {L"SELECTEUR.V2.EXE", L"Selecteur"},
    };
    for (const auto& [fileName, title] : cases) {
        SCOPED_TRACE(narrow(fileName));
        ASSERT_TRUE(::CopyFileW(programUnderTest().c_str(), (copies / fileName).c_str(), FALSE));
        RunningProgram program(copies / fileName);
        const HWND form = program.mainWindow();

        const HWND owner = ::GetWindow(form, GW_OWNER);
        ASSERT_TRUE(owner);
        EXPECT_EQ(windowClass(owner), L"TApplication");
        EXPECT_EQ(windowText(owner), title);
        EXPECT_TRUE(::IsWindowVisible(owner));
        RECT rect;
        ::GetWindowRect(owner, &rect);
        EXPECT_EQ(rect.right - rect.left, 0);
        EXPECT_EQ(rect.bottom - rect.top, 0);
        EXPECT_NEAR(rect.left, ::GetSystemMetrics(SM_CXSCREEN) / 2, 1);
        EXPECT_NEAR(rect.top, ::GetSystemMetrics(SM_CYSCREEN) / 2, 1);

        program.click(L"?");
        expectMessage(program.readAndDismissBox(), texts::kUsageHint, title);
        program.closeMainWindow();
        EXPECT_EQ(program.exitCode(), 0u);
    }
    EXPECT_FALSE(storedGameFolderValue());
}

TEST_F(GuiTest, KeyboardPressesTheFocusedButton)
{
    RunningProgram program(programUnderTest());
    const HWND help = program.button(L"?");
    ::PostMessageW(help, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));  // focus it as a click would
    ::PostMessageW(help, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    expectMessage(program.readAndDismissBox(), texts::kUsageHint);

    for (const WORD key : {VK_RETURN, VK_SPACE}) {
        program.pressKey(help, key);
        expectMessage(program.readAndDismissBox(), texts::kUsageHint);
    }
    program.closeMainWindow();
    EXPECT_EQ(program.exitCode(), 0u);
}

TEST_F(GuiTest, VersionWithoutFolderAsksForItThenEnds)
{
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
        deleteSettings();
        RunningProgram program(programUnderTest());
        program.click(L"Version B");
        expectMessage(program.readAndDismissBox(), texts::kNotConfigured);
        expectMessage(program.readAndDismissBox(), texts::kChooseGameExe);
        if (confirm)
            program.confirmFileDialog(game / L"ET.exe");
        else
            program.cancelFileDialog();

        EXPECT_EQ(program.exitCode(), 0u);
        expectGameUntouched();
        if (confirm)
            EXPECT_EQ(storedGameFolderValue(), game.path());
        else
            EXPECT_FALSE(storedGameFolderValue());
    }
}

TEST_F(GuiTest, ConfigureThenInstall)
{
    RunningProgram program(programUnderTest());
    program.click(L"Configurer");
    expectMessage(program.readAndDismissBox(), texts::kChooseGameExe);
    EXPECT_EQ(program.fileDialogFilterIndex(), 0);
    program.selectFileDialogFilter(1);
    program.confirmFileDialog(game / L"ET.exe");
    EXPECT_TRUE(eventually([&] { return storedGameFolderValue() == game.path(); }));
    EXPECT_TRUE(program.staysOpen());

    // The dialog offers the last choice again, and cancelling it keeps the folder.
    program.click(L"Configurer");
    program.dismissBox();
    EXPECT_EQ(program.fileDialogFilterIndex(), 1);
    const std::wstring offered = program.fileDialogName();
    EXPECT_TRUE(offered == L"ET.exe" || offered == game / L"ET.exe") << narrow(offered);
    program.cancelFileDialog();
    EXPECT_EQ(storedGameFolderValue(), game.path());

    // The folder held executables the program does not carry: kept, and said so.
    program.click(L"Version A");
    expectMessage(program.readAndDismissBox(),
                  std::wstring(texts::kInstalledA) + kOldFilesKept);
    EXPECT_EQ(program.exitCode(), 0u);
    expectInstalled(L'A');
    expectOldFilesKept();
}

// A typed name that is no existing file (a folder without the game, a folder
// that does not exist) is refused by the dialog itself with the system's
// warning: it stays open, and no folder is stored for the game to go into.
TEST_F(GuiTest, FileDialogRefusesNameThatDoesNotExist)
{
    const ScratchDir empty(L"kestrune-vide");
    RunningProgram program(programUnderTest());
    program.click(L"Configurer");
    program.dismissBox();
    const HWND dialog = program.fileDialog();
    for (const std::wstring& name : {empty / L"ET.exe", empty / L"Vide\\ET.exe"}) {
        SCOPED_TRACE(narrow(name));
        program.typeInFileDialog(name);
        const HWND warning = program.messageBox();
        EXPECT_EQ(::GetWindow(warning, GW_OWNER), dialog) << "the dialog's own warning";
        // Its wording is the system's, in the system's language.
        const BoxContent box = readBox(warning);
        EXPECT_NE(box.caption, L"kestrune");
        EXPECT_FALSE(box.text.empty());
        program.dismissBox();
        EXPECT_EQ(program.fileDialog(), dialog);
        EXPECT_FALSE(storedGameFolderValue());
    }
    program.cancelFileDialog();
    EXPECT_TRUE(program.staysOpen());
    EXPECT_FALSE(storedGameFolderValue());
    EXPECT_TRUE(empty.entries().empty());
    expectGameUntouched();
    program.closeMainWindow();
    EXPECT_EQ(program.exitCode(), 0u);
}

TEST_F(GuiTest, RunningGameGivesErrorBoxAndWindowStays)
{
    storeGameFolder(game.path());
    RunningProgram program(programUnderTest());
    {
        FileHolder gameRunning(game / L"ET.exe");
        program.click(L"Version B");
        const BoxContent box = program.readAndDismissBox();
        EXPECT_EQ(box.caption, L"kestrune");
        EXPECT_TRUE(startsWith(box.text, L"Impossible de créer le fichier \"" + game / L"ET.exe" + L"\". "))
            << narrow(box.text);
        EXPECT_EQ(box.text.back(), L'.');
        EXPECT_NE(box.text.substr(box.text.size() - 2), L"..");
        EXPECT_TRUE(box.hasIcon);
        EXPECT_EQ(box.buttons, std::vector<std::wstring>{L"OK"});
    }
    EXPECT_TRUE(program.staysOpen());
    expectGameUntouched();

    // The game has quit: the same click now works and ends the program,
    // keeping the executables it does not carry.
    program.click(L"Version B");
    expectMessage(program.readAndDismissBox(),
                  std::wstring(texts::kInstalledB) + kOldFilesKept);
    EXPECT_EQ(program.exitCode(), 0u);
    expectInstalled(L'B');
}

TEST_F(GuiTest, StoredValueOfWrongTypeIsShownAtStart)
{
    const DWORD number = 7;
    setRawGameFolderValue(REG_DWORD, &number, sizeof number);
    RunningProgram program(programUnderTest());
    const BoxContent box = program.readAndDismissBox();
    EXPECT_EQ(box.caption, L"kestrune");
    // Ends in a quote, which sorts before ".": no full stop is added.
    EXPECT_EQ(box.text, L"Type de données incorrect pour 'et_pos'");
    EXPECT_TRUE(box.hasIcon);

    // The window still comes up, not configured.
    program.click(L"Version A");
    expectMessage(program.readAndDismissBox(), texts::kNotConfigured);
    program.dismissBox();
    program.cancelFileDialog();
    EXPECT_EQ(program.exitCode(), 0u);
    expectGameUntouched();
}

TEST_F(GuiTest, InstalledVersionIsMarkedAndLookedAtAgain)
{
    const std::wstring markedB = L"Version B\r\n(installée)";
    // The driver waits for the caption.
    auto hasButton = [](RunningProgram& program, const std::wstring& caption) {
        try {
            program.button(caption);
            return true;
        } catch (const std::runtime_error&) {
            return false;
        }
    };

    // Not configured: plain captions; configured on a folder holding B: marked.
    writeFile(game / L"ET.exe", payloadBytes(L"ET_B"));
    writeFile(game / L"ETDED.exe", payloadBytes(L"ETDED_B"));
    RunningProgram program(programUnderTest());
    EXPECT_TRUE(hasButton(program, L"Version B"));
    program.click(L"Configurer");
    program.dismissBox();
    program.confirmFileDialog(game / L"ET.exe");
    ASSERT_TRUE(hasButton(program, markedB));
    EXPECT_TRUE(hasButton(program, L"Version A"));
    // Nothing else of the window moves.
    const RECT rect = childRect(program.button(markedB));
    const RECT expected{120, 16, 225, 57};
    EXPECT_TRUE(EqualRect(&rect, &expected));

    // A switch to A refused because the server is in use writes nothing; the
    // window looks again while the server is held, cannot read it, and
    // marks neither version.
    {
        FileHolder serverRunning(game / L"ETDED.exe");
        program.click(L"Version A");
        program.dismissBox();
    }
    EXPECT_TRUE(hasButton(program, L"Version B"));
    EXPECT_TRUE(hasButton(program, L"Version A"));
    program.closeMainWindow();
    EXPECT_EQ(program.exitCode(), 0u);

    // Started on a folder that holds B, the window shows it by itself.
    writeFile(game / L"ET.exe", payloadBytes(L"ET_B"));
    RunningProgram again(programUnderTest());
    EXPECT_TRUE(hasButton(again, markedB));
    again.closeMainWindow();
    EXPECT_EQ(again.exitCode(), 0u);
}

TEST_F(GuiTest, CloseBoxEndsWithoutWriting)
{
    storeGameFolder(game.path());
    RunningProgram program(programUnderTest());
    program.mainWindow();
    program.closeMainWindow();
    EXPECT_EQ(program.exitCode(), 0u);
    expectGameUntouched();
    EXPECT_EQ(storedGameFolderValue(), game.path());
}

// A copy of the program that a failed test left running (here one waiting
// on its help box) is ended before the next test starts, and nothing else is.
TEST_F(GuiTest, CopyLeftRunningIsEndedBeforeTheNextTest)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    const StartedProgram left = startAsPlayer(
        programUnderTest(), L"\"" + programUnderTest() + L"\" /?", false, startup, false);
    RunningProgram shown(programUnderTest(), {L"/?"});
    shown.messageBox();
    ASSERT_EQ(::WaitForSingleObject(left.process.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));

    EXPECT_EQ(endCopiesOf(programUnderTest()), 2);  // what the next test's SetUp does
    EXPECT_EQ(::WaitForSingleObject(left.process.get(), 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(shown.hasExited(0));
    EXPECT_EQ(endCopiesOf(programUnderTest()), 0);
}

}  // namespace
}  // namespace kestrune::test
