// End to end: a switch that has to wait (a file another program holds,
// another switch of the same folder) leaves the window answering, disabled,
// its caption saying what it waits for, whole in its title bar; a close
// while it waits cancels it with the folder as it was.
#include "end_to_end/gui_fixture.h"
#include "files/open_folder.h"
#include "folder/game_folder.h"
#include "process/system_library.h"
#include "switch/folder_lock.h"
#include "switch/switch_waits.h"
#include "texts.h"
#include "window/form_layout.h"

#include <algorithm>
#include <iterator>
#include <numeric>
#include <optional>
#include <stdexcept>

namespace kestrune::test {
namespace {

// The tests' brief hold is waited out by the switch and said in the caption
// before it ends: longer than the wait before the caption says it, shorter
// than the pauses on a held file and than the wait for the folder's lock.
static_assert(bounds::kBriefHoldMs > kAwaitedShownAfterMs);
static_assert(bounds::kBriefHoldMs <
              std::accumulate(std::begin(kHoldPausesMs), std::end(kHoldPausesMs), DWORD{0}));
static_assert(bounds::kBriefHoldMs < kOtherSwitchWaitMs);

constexpr wchar_t kCaption[] = L"kestrune (By zorvak)";
constexpr wchar_t kClientHeldCaption[] = L"ET.exe utilisé, patientez...";
constexpr wchar_t kServerHeldCaption[] = L"ETDED.exe utilisé, patientez...";
constexpr wchar_t kOtherSwitchCaption[] = L"Autre changement en cours...";

// Each wait a switch meets, and its caption.
struct Wait {
    const char* what;
    const wchar_t* heldFile;  // none: another switch of the folder
    const wchar_t* caption;
};
constexpr Wait kWaits[] = {
    {"the client held", L"ET.exe", kClientHeldCaption},
    {"the server held", L"ETDED.exe", kServerHeldCaption},
    {"another switch of the folder", nullptr, kOtherSwitchCaption},
};

// Another switch of the folder under way, as far as a switch can tell: the
// folder's lock, held until this goes.
class OtherSwitch {
public:
    explicit OtherSwitch(const std::wstring& folder) : lock_(OpenFolder(folder), folder) {}

private:
    FolderLock lock_;
};

// What the switch waits for: a file of the folder held with no sharing (by
// another program), or, with no file, another switch of the folder.
class Obstacle {
public:
    Obstacle(const ScratchDir& game, const wchar_t* file)
    {
        if (file)
            holder_.emplace(game / file);
        else
            otherSwitch_.emplace(game.path());
    }
    void release()
    {
        holder_.reset();
        otherSwitch_.reset();
    }

private:
    std::optional<FileHolder> holder_;
    std::optional<OtherSwitch> otherSwitch_;
};

bool answersAtOnce(HWND window)
{
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL,
                                 bounds::kAnsweredWhileWaitingMs, &result) != 0;
}

// How wide a caption's text is drawn in a title bar at dpi: in the wider of
// the caption font and the small caption font (Windows draws a tool window's
// title in the latter), each as Windows scales it for that resolution.
int captionTextWidth(const std::wstring& text, UINT dpi)
{
    using SystemParametersInfoForDpiFn = BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT);
    const auto forDpi = optionalFunction<SystemParametersInfoForDpiFn>(
        L"user32.dll", "SystemParametersInfoForDpi");
    if (!forDpi)
        throw std::runtime_error("no SystemParametersInfoForDpi (Windows 10 1607 or Wine)");
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi))
        throw std::runtime_error("SystemParametersInfoForDpi failed");
    int widest = 0;
    for (const LOGFONTW& font : {metrics.lfCaptionFont, metrics.lfSmCaptionFont}) {
        const unique_hfont made(::CreateFontIndirectW(&font));
        if (!made)
            throw std::runtime_error("CreateFontIndirectW failed");
        widest = std::max(widest, static_cast<int>(textSize(made.get(), text.c_str()).cx));
    }
    return widest;
}

// The width a caption's text has in form's title bar at dpi: the title bar
// spans the window inside its frame, as its client area does; less the
// buttons it shows (small ones on a tool window) and, on each side, half a
// small icon: about where Windows begins the text of a title bar without an
// icon, and as far before the buttons.
int captionRoom(HWND form, UINT dpi)
{
    using GetSystemMetricsForDpiFn = int(WINAPI*)(int, UINT);
    const auto metric =
        optionalFunction<GetSystemMetricsForDpiFn>(L"user32.dll", "GetSystemMetricsForDpi");
    if (!metric)
        throw std::runtime_error("no GetSystemMetricsForDpi (Windows 10 1607 or Wine)");
    TITLEBARINFO bar{};
    bar.cbSize = sizeof bar;
    RECT client;
    if (!::GetTitleBarInfo(form, &bar) || !::GetClientRect(form, &client))
        throw std::runtime_error("cannot read the window's title bar");
    int buttons = 0;
    for (int i = 2; i <= 5; ++i)  // minimize, maximize, help, close
        buttons += (bar.rgstate[i] & STATE_SYSTEM_INVISIBLE) ? 0 : 1;
    const bool tool = (::GetWindowLongW(form, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0;
    const int width = std::min(client.right, bar.rcTitleBar.right - bar.rcTitleBar.left);
    return width - buttons * metric(tool ? SM_CXSMSIZE : SM_CXSIZE, dpi) -
           metric(SM_CXSMICON, dpi);
}

class SwitchWaitsTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        storeGameFolder(game.path());
    }
    void startAgain()
    {
        for (const std::wstring& name : game.entries())
            ASSERT_TRUE(::DeleteFileW((game / name).c_str()));
        writeFile(game / L"ET.exe", oldClient);
        writeFile(game / L"ETDED.exe", oldServer);
    }
};

// Held for a few seconds, then let go: all along the window answers every
// message sent to it, its four buttons are disabled and, after the first
// half second, its caption says what it waits for; then the switch goes
// through, and the caption is back before the success box.
TEST_F(SwitchWaitsTest, WindowAnswersAndSaysWhatItWaitsFor)
{
    for (const Wait& c : kWaits) {
        SCOPED_TRACE(c.what);
        startAgain();
        RunningProgram program(programUnderTest());
        const HWND form = program.mainWindow();
        program.toolTip();  // made once the window's look at the folder is over
        std::vector<HWND> buttons;
        for (const wchar_t* caption : {L"Version A", L"Version B", L"Configurer", L"?"})
            buttons.push_back(program.button(caption));

        Obstacle obstacle(game, c.heldFile);
        const DWORD clicked = ::GetTickCount();
        program.click(L"Version B");
        int looks = 0;
        int unanswered = 0;
        // Until the caption says it: the wait's first half second, and
        // whatever time a loaded machine takes to get there.
        bool said = false;
        while (!said && ::GetTickCount() - clicked < bounds::kStepMs) {
            ++looks;
            if (!answersAtOnce(form))
                ++unanswered;
            said = windowText(form) == c.caption;
            if (!said)
                ::Sleep(100);
        }
        ASSERT_TRUE(said) << "caption: " << narrow(windowText(form)) << "; " << unanswered << " of "
                          << looks << " messages unanswered";
        // Then until the hold ends, every 100 ms.
        int lookedWhileSaid = 0;
        int enabled = 0;
        int otherCaption = 0;
        while (lookedWhileSaid < 5 || ::GetTickCount() - clicked < bounds::kBriefHoldMs) {
            ::Sleep(100);
            ++looks;
            ++lookedWhileSaid;
            if (!answersAtOnce(form))
                ++unanswered;
            for (const HWND button : buttons)
                enabled += ::IsWindowEnabled(button) ? 1 : 0;
            if (windowText(form) != c.caption)
                ++otherCaption;
        }
        obstacle.release();
        EXPECT_EQ(unanswered, 0) << "of " << looks << " messages";
        EXPECT_EQ(enabled, 0) << "buttons found enabled over " << lookedWhileSaid << " looks";
        EXPECT_EQ(otherCaption, 0) << "of " << lookedWhileSaid << " looks";

        const HWND box = program.messageBox();
        EXPECT_EQ(windowText(form), kCaption) << "the caption, once the box shows";
        expectMessage(readBox(box), std::wstring(texts::kInstalledB) + kOldFilesKept);
        program.dismissBox();
        EXPECT_EQ(program.exitCode(), 0u);
        expectInstalled(L'B');
        expectOldFilesKept();
    }
}

// Each wait's caption, at 96 and at 144 dpi (the window laid out larger, the
// caption's font too), is narrower than the room its title bar has for it,
// as measured in the caption's font: the player reads it whole.
TEST_F(SwitchWaitsTest, EachWaitsCaptionFitsItsTitleBar)
{
    for (const UINT dpi : {96u, 144u}) {
        SCOPED_TRACE(dpi == 96 ? "96 dpi" : "144 dpi");
        const ScreenDpi screen(dpi);
        for (const Wait& c : kWaits) {
            SCOPED_TRACE(c.what);
            startAgain();
            RunningProgram program(programUnderTest());
            const HWND form = program.mainWindow();
            RECT client;
            ASSERT_TRUE(::GetClientRect(form, &client));
            if (dpi == 96)
                ASSERT_EQ(client.right, 233) << "the window as designed";
            else
                ASSERT_GT(client.right, 233) << "the window laid out for " << dpi << " dpi";

            Obstacle obstacle(game, c.heldFile);
            program.click(L"Version B");
            ASSERT_TRUE(eventually([&] { return windowText(form) == c.caption; }))
                << "caption: " << narrow(windowText(form));
            const int width = captionTextWidth(c.caption, dpi);
            const int room = captionRoom(form, dpi);
            ASSERT_GT(width, 0) << "the caption's text was not measured";
            EXPECT_LE(width, room) << narrow(c.caption) << ": " << width << " pixels wide, "
                                   << room << " in the title bar of a window " << client.right
                                   << " wide";
            ::PostMessageW(form, WM_CLOSE, 0, 0);
            EXPECT_TRUE(program.hasExited(bounds::kEndsOnCloseWhileWaitingMs))
                << "still running after the close";
            EXPECT_EQ(program.exitCode(0), 0u);
        }
    }
}

// A server held for good: the player closes the window while the switch
// waits, by its close box, Alt+F4 or a plain WM_CLOSE. The program ends at
// once with 0, shows nothing, and the folder is byte for byte as it was,
// without a temporary file.
TEST_F(SwitchWaitsTest, CloseWhileItWaitsCancelsIt)
{
    struct Case {
        const char* what;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    const Case cases[] = {
        {"the close box", WM_SYSCOMMAND, SC_CLOSE, 0},
        {"Alt+F4", WM_SYSKEYDOWN, VK_F4,
         static_cast<LPARAM>(1 | (::MapVirtualKeyW(VK_F4, MAPVK_VK_TO_VSC) << 16) |
                             (KF_ALTDOWN << 16))},
        {"WM_CLOSE", WM_CLOSE, 0, 0},
    };
    const auto before = game.contents();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            const FileHolder serverHeld(game / L"ETDED.exe");
            RunningProgram program(programUnderTest());
            const HWND form = program.mainWindow();
            program.click(L"Version B");
            ASSERT_TRUE(eventually([&] { return windowText(form) == kServerHeldCaption; }))
                << "caption: " << narrow(windowText(form));
            ::PostMessageW(form, c.message, c.wParam, c.lParam);
            EXPECT_TRUE(program.hasExited(bounds::kEndsOnCloseWhileWaitingMs))
                << "still running after the close";
            EXPECT_EQ(program.exitCode(0), 0u);
        }
        EXPECT_EQ(game.contents(), before);
    }
}

}  // namespace
}  // namespace kestrune::test
