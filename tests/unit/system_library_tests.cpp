// Where the program takes its DLLs from: System32, never beside it.
#include "support.h"

#include <gtest/gtest.h>

namespace kestrune::test {
namespace {

// A DLL beside the program is found by a bare-name LoadLibraryW as long as
// the default search stands, and never once the entry has restricted it.
TEST(DllSearchTest, DllBesideTheProgramIsNotLoaded)
{
    const std::wstring probe = L"\"" + moduleDir() + L"\\dll_probe.exe\"";
    EXPECT_EQ(runAndCapture(probe).output, "loaded from beside the program\r\n")
        << "the fixture must be loadable";
    EXPECT_EQ(runAndCapture(probe + L" --system32-only").output, "not loaded 126\r\n");
}

// Where the search cannot be restricted (Windows 7 before KB2533623), the
// DLLs the program loads itself still come from System32 only: one that
// System32 lacks (shcore on Windows 7) is not taken from beside the program,
// nor is one named as a system DLL.
TEST(DllSearchTest, SystemLibraryComesFromSystem32WithTheDefaultSearch)
{
    const ScratchDir downloads(L"kestrune-dll");
    for (const wchar_t* name : {L"dll_probe.exe", L"kestrune_probe.dll"})
        ASSERT_TRUE(::CopyFileW((moduleDir() + L"\\" + name).c_str(), (downloads / name).c_str(), TRUE));
    ASSERT_TRUE(::CopyFileW((moduleDir() + L"\\kestrune_probe.dll").c_str(),
                            (downloads / L"shcore.dll").c_str(), TRUE));
    const std::wstring probe = L"\"" + downloads / L"dll_probe.exe" + L"\"";

    struct Case {
        const wchar_t* arguments;
        const char* output;
    };
    const Case cases[] = {
        {L"", "loaded from beside the program\r\n"},  // the default search stands
        {L" --system-library kestrune_probe.dll", "not loaded 126\r\n"},
        {L" --system-library shcore.dll", "loaded from System32\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runAndCapture(probe + c.arguments).output, c.output) << narrow(c.arguments);
}

}  // namespace
}  // namespace kestrune::test
