// End to end: the window moved to a monitor of another resolution is laid
// out and drawn exactly as when the program starts at that resolution.
#include "end_to_end/gui_fixture.h"
#include "folder/game_folder.h"
#include "texts.h"

#include <gtest/gtest.h>

#include <set>

namespace kestrune::test {
namespace {

constexpr UINT kDpiChanged = 0x02E0;  // WM_DPICHANGED

// What the player sees of the window: its client area, each control's place
// and caption, and the pixels of the client area as drawn on the screen.
struct Drawn {
    SIZE client{};
    std::vector<RECT> controls;
    std::vector<std::wstring> captions;
    std::vector<COLORREF> pixels;

    bool operator==(const Drawn& other) const
    {
        const auto sameRects = [](const std::vector<RECT>& a, const std::vector<RECT>& b) {
            return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                              [](const RECT& x, const RECT& y) { return EqualRect(&x, &y); });
        };
        return client.cx == other.client.cx && client.cy == other.client.cy &&
               sameRects(controls, other.controls) && captions == other.captions &&
               pixels == other.pixels;
    }
};

std::ostream& operator<<(std::ostream& out, const Drawn& drawn)
{
    out << "client " << drawn.client.cx << "x" << drawn.client.cy;
    for (size_t i = 0; i < drawn.controls.size(); ++i) {
        const RECT& r = drawn.controls[i];
        out << "; " << narrow(drawn.captions[i]) << " " << r.left << "," << r.top << ","
            << r.right << "," << r.bottom;
    }
    return out << "; " << drawn.pixels.size() << " pixels";
}

BOOL CALLBACK collectControl(HWND control, LPARAM drawn)
{
    auto* into = reinterpret_cast<Drawn*>(drawn);
    into->controls.push_back(childRect(control));
    into->captions.push_back(windowText(control));
    return TRUE;
}

Drawn drawnWindow(HWND form)
{
    ::RedrawWindow(form, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Drawn drawn;
    RECT client;
    ::GetClientRect(form, &client);
    drawn.client = {client.right, client.bottom};
    ::EnumChildWindows(form, collectControl, reinterpret_cast<LPARAM>(&drawn));

    POINT origin{0, 0};
    ::ClientToScreen(form, &origin);
    const HDC screen = ::GetDC(nullptr);
    const HDC memory = ::CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = client.right;
    info.bmiHeader.biHeight = -client.bottom;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ previous = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, client.right, client.bottom, screen, origin.x, origin.y, SRCCOPY);
    ::GdiFlush();
    const auto* first = static_cast<const COLORREF*>(bits);
    drawn.pixels.assign(first, first + client.right * client.bottom);
    ::SelectObject(memory, previous);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return drawn;
}

// The window as the program draws it once settled: painting comes after the
// messages, so it is read until two reads agree and show the installed mark.
Drawn settledWindow(HWND form)
{
    Drawn last = drawnWindow(form);
    const bool settled = eventually(
        [&] {
            Drawn now = drawnWindow(form);
            const bool same = now == last &&
                              std::find(now.captions.begin(), now.captions.end(),
                                        texts::kButtonVersionAInstalled) != now.captions.end();
            last = std::move(now);
            return same;
        });
    EXPECT_TRUE(settled) << "the window kept changing: " << last;
    return last;
}

// Where Windows 10 from 1703 suggests the window goes, moved by an offset:
// the size the program asked for in WM_GETDPISCALEDSIZE, here this client
// area in the frame the window has now (Wine does not rescale the frame).
RECT layoutSuggestion(HWND form, SIZE client, POINT offset)
{
    RECT frame, inside;
    ::GetWindowRect(form, &frame);
    ::GetClientRect(form, &inside);
    return {frame.left + offset.x, frame.top + offset.y,
            frame.right + offset.x + client.cx - inside.right,
            frame.bottom + offset.y + client.cy - inside.bottom};
}

// Windows 8.1's and 10's before 1607, moved by an offset: the window as it is,
// frame included, scaled in proportion to the resolutions.
RECT proportionalSuggestion(HWND form, UINT from, UINT to, POINT offset)
{
    RECT frame;
    ::GetWindowRect(form, &frame);
    const int left = frame.left + offset.x, top = frame.top + offset.y;
    return {left, top, left + ::MulDiv(frame.right - frame.left, to, from),
            top + ::MulDiv(frame.bottom - frame.top, to, from)};
}

class MonitorDpiTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // Version A in the folder: its button carries the installed mark.
        writeFile(game / L"ET.exe", payloadBytes(L"ET_A"));
        writeFile(game / L"ETDED.exe", payloadBytes(L"ETDED_A"));
        storeGameFolder(game.path());
    }
};

TEST_F(MonitorDpiTest, AnotherMonitorsResolutionLaysOutAndDrawsAsAtStart)
{
    Drawn startedAt144;
    {
        const ScreenDpi dpi(144);
        RunningProgram program(programUnderTest());
        startedAt144 = settledWindow(program.mainWindow());
        program.closeMainWindow();
        EXPECT_EQ(program.exitCode(), 0u);
    }
    ASSERT_GT(startedAt144.client.cx, 233);
    // The screen is really read: text and frames, not one flat colour.
    ASSERT_GT(std::set<COLORREF>(startedAt144.pixels.begin(), startedAt144.pixels.end()).size(), 2u);

    RunningProgram program(programUnderTest());
    const HWND form = program.mainWindow();
    const Drawn original = settledWindow(form);
    RECT originalFrame;
    ::GetWindowRect(form, &originalFrame);
    const HWND originalFocus = program.focus();
    ASSERT_EQ(original.client.cx, 233);

    // The suggested top-left corner is kept; the size is always the layout's.
    const POINT there{40, 30}, back{-40, -30};
    const bool proportional[] = {false, true};
    for (const bool scaled : proportional) {
        SCOPED_TRACE(scaled ? "old frame scaled in proportion" : "the layout's own size");
        const RECT suggested = scaled ? proportionalSuggestion(form, 96, 144, there)
                                      : layoutSuggestion(form, startedAt144.client, there);
        program.sendWithRect(form, kDpiChanged, MAKEWPARAM(144, 144), suggested);
        EXPECT_EQ(settledWindow(form), startedAt144);
        RECT frame;
        ::GetWindowRect(form, &frame);
        EXPECT_EQ(frame.left, originalFrame.left + there.x);
        EXPECT_EQ(frame.top, originalFrame.top + there.y);
        EXPECT_EQ(program.focus(), originalFocus);

        // Back, while the window is disabled as it is when the copy run as
        // administrator works: it stays so.
        const RECT returning = scaled ? proportionalSuggestion(form, 144, 96, back) : originalFrame;
        ::EnableWindow(form, FALSE);
        program.sendWithRect(form, kDpiChanged, MAKEWPARAM(96, 96), returning);
        EXPECT_FALSE(::IsWindowEnabled(form));
        ::EnableWindow(form, TRUE);
        EXPECT_EQ(settledWindow(form), original);
        ::GetWindowRect(form, &frame);
        EXPECT_TRUE(EqualRect(&frame, &originalFrame));
        EXPECT_EQ(program.focus(), originalFocus);
    }

    program.closeMainWindow();
    EXPECT_EQ(program.exitCode(), 0u);
}

}  // namespace
}  // namespace kestrune::test
