// What the end-to-end tests share: the program under test, and a game folder
// holding an old client and server that a test can check are untouched.
#pragma once

#include "end_to_end/gui_driver.h"
#include "support.h"

#include <gtest/gtest.h>

namespace kestrune::test {

// The kestrune.exe the tests drive: the one built beside them, or the one
// given with --program=PATH (see gui_main.cpp).
const std::wstring& programUnderTest();

inline bool startsWith(const std::wstring& text, const std::wstring& prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// Sets the screen resolution Wine reports to programs started afterwards.
class ScreenDpi {
public:
    explicit ScreenDpi(DWORD dpi) { set(&dpi); }
    ScreenDpi(const ScreenDpi&) = delete;
    ScreenDpi& operator=(const ScreenDpi&) = delete;
    ~ScreenDpi() { set(nullptr); }

private:
    static void set(const DWORD* dpi)
    {
        unique_hkey key;
        ::RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_ALL_ACCESS,
                          nullptr, key.put(), nullptr);
        if (dpi)
            ::RegSetValueExW(key.get(), L"LogPixels", 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(dpi), sizeof *dpi);
        else
            ::RegDeleteValueW(key.get(), L"LogPixels");
    }
};

class GuiTest : public ::testing::Test {
protected:
    ScratchDir game{L"kestrune-gui"};
    const std::vector<std::byte> oldClient = filler(3000, 0xC1);
    const std::vector<std::byte> oldServer = filler(5000, 0x5E);

    // Each test starts with no copy of the program running, whatever the
    // one before left, and leaves none.
    void SetUp() override
    {
        endCopiesOf(programUnderTest());
        deleteSettings();
        writeFile(game / L"ET.exe", oldClient);
        writeFile(game / L"ETDED.exe", oldServer);
    }
    void TearDown() override
    {
        endCopiesOf(programUnderTest());
        deleteSettings();
    }

    void expectGameUntouched()
    {
        EXPECT_EQ(readFile(game / L"ET.exe"), oldClient);
        EXPECT_EQ(readFile(game / L"ETDED.exe"), oldServer);
        EXPECT_EQ(game.entries(), (std::vector<std::wstring>{L"ET.exe", L"ETDED.exe"}));
    }

    // Whether the game folder holds the whole pair of version 'A' or 'B'.
    bool holdsPair(wchar_t version) const
    {
        const auto contents = game.contents();
        const auto holds = [&](const wchar_t* file, const wchar_t* payload) {
            const auto found = contents.find(file);
            return found != contents.end() &&
                   found->second == payloadBytes((payload + std::wstring(1, version)).c_str());
        };
        return holds(L"ET.exe", L"ET_") && holds(L"ETDED.exe", L"ETDED_");
    }

    // The game folder holds both executables of version 'A' or 'B'.
    void expectInstalled(wchar_t version)
    {
        EXPECT_EQ(readFile(game / L"ET.exe"),
                  payloadBytes((std::wstring(L"ET_") + version).c_str()));
        EXPECT_EQ(readFile(game / L"ETDED.exe"),
                  payloadBytes((std::wstring(L"ETDED_") + version).c_str()));
    }

    // The fixture's client and server are no version the program carries:
    // an installation keeps them, and its success box ends with this.
    static constexpr wchar_t kOldFilesKept[] =
        L"\r\rAnciens fichiers conservés : ET.exe.bak, ETDED.exe.bak";

    void expectOldFilesKept()
    {
        EXPECT_EQ(readFile(game / L"ET.exe.bak"), oldClient);
        EXPECT_EQ(readFile(game / L"ETDED.exe.bak"), oldServer);
        EXPECT_EQ(game.entries(), (std::vector<std::wstring>{L"ET.exe", L"ET.exe.bak", L"ETDED.exe",
                                                             L"ETDED.exe.bak"}));
    }

    static void expectMessage(const BoxContent& box, const std::wstring& text,
                              const std::wstring& title = L"kestrune")
    {
        EXPECT_EQ(box.caption, title);
        EXPECT_EQ(box.text, text);
        EXPECT_FALSE(box.hasIcon);
        EXPECT_EQ(box.buttons, std::vector<std::wstring>{L"OK"});
        EXPECT_TRUE(box.centredOnScreen);
    }
};

}  // namespace kestrune::test
