// The program takes no DLL from its own folder, where a download may have
// dropped one beside it (Downloads, a shared folder): a copy of the program
// stands among DLLs named as the system DLLs it loads, each leaving a mark
// when any process loads it, and is led along every path that loads one.
#include "end_to_end/gui_fixture.h"
#include "end_to_end/protected_folder.h"
#include "folder/game_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <stdexcept>

namespace kestrune::test {
namespace {

// Loaded by name, not imported: the file dialog, the start of a copy as
// administrator, the tool tips, and the DPI of a monitor where user32
// cannot tell it (Windows 8.1; Wine's user32 can, so shcore is dropped here
// for a program that would load it on another path).
constexpr const wchar_t* kLoadedByName[] = {L"shcore.dll", L"comdlg32.dll", L"shell32.dll",
                                            L"comctl32.dll"};

// Wine puts its own built-in DLL in the place of a file named as one of
// these wherever it finds it, so a DLL dropped under such a name would never
// run here and no test could see it taken. Windows runs whatever file it
// finds; so does Wine, for programs named kestrune.exe, with these names set
// to native first (Wine reads this at each process's start; the variable
// WINEDLLOVERRIDES would reach no process a Windows program starts).
class NativeDllsFirst {
public:
    NativeDllsFirst()
    {
        unique_hkey key;
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              key.put(), nullptr) != ERROR_SUCCESS)
            throw std::runtime_error("cannot create the DLL overrides key");
        for (const wchar_t* name : kLoadedByName) {
            const std::wstring dll(name, std::wcslen(name) - 4);  // without ".dll"
            static constexpr wchar_t kOrder[] = L"native,builtin";
            if (::RegSetValueExW(key.get(), dll.c_str(), 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(kOrder), sizeof kOrder) != ERROR_SUCCESS)
                throw std::runtime_error("cannot set a DLL override");
        }
    }
    NativeDllsFirst(const NativeDllsFirst&) = delete;
    NativeDllsFirst& operator=(const NativeDllsFirst&) = delete;
    ~NativeDllsFirst()
    {
        ::RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
        ::RegDeleteKeyW(HKEY_CURRENT_USER, kApp);
    }

private:
    static constexpr wchar_t kApp[] = L"Software\\Wine\\AppDefaults\\kestrune.exe";
    static constexpr wchar_t kKey[] = L"Software\\Wine\\AppDefaults\\kestrune.exe\\DllOverrides";
};

class DllBesideProgramTest : public GuiTest {
protected:
    const NativeDllsFirst nativeFirst;
    const ScratchDir downloads{L"kestrune-downloads"};
    const std::wstring copy = downloads / L"kestrune.exe";

    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(::CopyFileW(programUnderTest().c_str(), copy.c_str(), TRUE));
        dropMarkingDlls(downloads);
    }
    // Looked at once the copies have ended, also when a step failed: a
    // program that took a DLL it should not have may well not work.
    void TearDown() override
    {
        endCopiesOf(copy);
        expectNoDllLoaded();
        GuiTest::TearDown();
    }

    static void dropMarkingDlls(const ScratchDir& folder)
    {
        const std::wstring mark = moduleDir() + L"\\kestrune_mark.dll";
        for (const wchar_t* name : kLoadedByName)
            ASSERT_TRUE(::CopyFileW(mark.c_str(), (folder / name).c_str(), TRUE)) << narrow(name);
    }

    // The folder as it was made: no ".loaded" beside any DLL.
    void expectNoDllLoaded()
    {
        std::vector<std::wstring> expected{L"kestrune.exe"};
        expected.insert(expected.end(), std::begin(kLoadedByName), std::end(kLoadedByName));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(downloads.entries(), expected);
    }
};

// The marks are seen: a program that loads these names with the default
// search takes each DLL from beside itself, and the DLL leaves its mark.
TEST_F(DllBesideProgramTest, DefaultSearchTakesEachDllFromBesideAndLeavesAMark)
{
    const ScratchDir folder(L"kestrune-dll-mark");
    dropMarkingDlls(folder);
    // Named as the program, for the overrides to apply.
    const std::wstring probe = folder / L"kestrune.exe";
    ASSERT_TRUE(::CopyFileW((moduleDir() + L"\\dll_probe.exe").c_str(), probe.c_str(), TRUE));
    for (const wchar_t* name : kLoadedByName) {
        SCOPED_TRACE(narrow(name));
        EXPECT_EQ(runAndCapture(L"\"" + probe + L"\" --library " + name).output,
                  "loaded from beside the program\r\n");
        EXPECT_NE(::GetFileAttributesW((folder / name + L".loaded").c_str()), INVALID_FILE_ATTRIBUTES);
    }
}

TEST_F(DllBesideProgramTest, WindowFileDialogAndHelpLoadNone)
{
    RunningProgram program(copy);
    program.mainWindow();
    program.click(L"Configurer");
    program.dismissBox();
    program.fileDialog();
    program.cancelFileDialog();
    program.closeMainWindow();
    EXPECT_EQ(program.exitCode(), 0u);

    RunningProgram help(copy, {L"/?"});
    help.dismissBox();
    EXPECT_EQ(help.exitCode(), 0u);
}

// The copy started as administrator is the one beside the DLLs too.
TEST_F(DllBesideProgramTest, OfferToRetryAsAdministratorLoadsNone)
{
    storeGameFolder(game.path());
    ProtectedFolder protection(game.path());
    if (!protection.refusesWrites())
        GTEST_SKIP() << "cannot make a folder refuse writes (needs root for a bind mount)";
    RunningProgram program(copy, {L"", true});
    program.click(L"Version B");
    program.box();  // the offer
    protection.lift();
    program.answerBox(IDYES);
    program.dismissBox(Whose::OtherCopy);
    EXPECT_EQ(program.exitCode(), 0u);
    EXPECT_EQ(readFile(game / L"ET.exe"), payloadBytes(L"ET_B"));
}

}  // namespace
}  // namespace kestrune::test
