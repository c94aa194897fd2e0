// The command line: what is accepted, and quoting that survives Windows'
// own splitting of a command line.
#include "command_line.h"
#include "support.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrune::test {
namespace {

CommandLine parse(std::vector<const wchar_t*> arguments) { return parseCommandLine(arguments); }

TEST(CommandLineTest, AcceptedForms)
{
    struct Case {
        std::vector<const wchar_t*> arguments;
        CommandLine::Mode mode;
        bool isVersionA;
        std::optional<std::wstring> folder;
        bool startedByOffer;
    };
    using enum CommandLine::Mode;
    const Case cases[] = {
        {{}, Window, true, std::nullopt, false},
        {{L"/A"}, Install, true, std::nullopt, false},
        {{L"/a"}, Install, true, std::nullopt, false},
        {{L"/B"}, Install, false, std::nullopt, false},
        {{L"/b"}, Install, false, std::nullopt, false},
        {{L"/A", L"D:\\Jeux\\ET"}, Install, true, L"D:\\Jeux\\ET", false},
        {{L"/b", L"C:\\"}, Install, false, L"C:\\", false},
        {{L"/B", L"c:/Jeux"}, Install, false, L"c:/Jeux", false},
        {{L"/B", L"\\\\serveur\\jeux\\ET"}, Install, false, L"\\\\serveur\\jeux\\ET", false},
        {{L"/A", L"C:\\Program Files\\ET", L"/offre"}, Install, true, L"C:\\Program Files\\ET", true},
        {{L"/?"}, Usage, true, std::nullopt, false},
    };
    for (const Case& c : cases) {
        const CommandLine command = parse(c.arguments);
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : narrow(c.arguments[0]));
        EXPECT_EQ(command.mode, c.mode);
        if (c.mode != Install)
            continue;
        EXPECT_EQ(command.isVersionA, c.isVersionA);
        EXPECT_EQ(command.folder, c.folder);
        EXPECT_EQ(command.startedByOffer, c.startedByOffer);
    }
}

TEST(CommandLineTest, RejectedForms)
{
    const std::vector<std::vector<const wchar_t*>> cases = {
        {L"/C"},
        {L"/?", L"/A"},  // the question stands alone
        {L"/A", L"/?"},
        {L"-?"},
        {L"A"},
        {L"-A"},
        {L"/AB"},
        {L"/A", L"Jeux\\ET"},          // relative
        {L"/A", L"\\Jeux\\ET"},        // relative to the current drive
        {L"/A", L"C:Jeux"},            // relative to C:'s current folder
        {L"/A", L"C:"},
        {L"/A", L""},
        {L"/A", L"D:\\Jeux\\ET\""},  // what "D:\Jeux\ET\" gives
        {L"/A", L"C:\\ET", L"/A"},     // more arguments
        {L"/A", L"C:\\ET", L"/offre", L"x"},
        {L"/offre"},
        {L"D:\\Jeux\\ET", L"/A"},
    };
    for (const auto& arguments : cases) {
        std::wstring shown;
        for (const wchar_t* argument : arguments)
            shown += std::wstring(argument) + L" ";
        EXPECT_EQ(parse(arguments).mode, CommandLine::Mode::Invalid) << narrow(shown);
    }
}

// The folder goes through the real C runtime's splitting, as it does from
// the offer to the elevated copy.
TEST(CommandLineTest, QuotedFolderIsReadBackExactly)
{
    std::wstring longFolder = L"C:\\Jeux";
    while (longFolder.size() < 300)
        longFolder += L"\\dossier très long";
    const std::wstring folders[] = {
        L"C:\\",
        L"D:\\Jeux\\ET\\",
        L"D:\\Jeux\\\\",
        L"C:\\Program Files\\Wolfenstein - Enemy Territory",
        L"C:\\Jeux vidéo\\Ω 日本",
        L"\\\\serveur\\partage\\ET",
        longFolder,
    };
    for (const std::wstring& folder : folders) {
        SCOPED_TRACE(narrow(folder));
        const RunResult run = runAndCapture(L"\"" + moduleDir() + L"\\print_args.exe\" " +
                                            offerParameters(false, folder));
        // Text-mode stdout: each line ends in CR LF.
        EXPECT_EQ(run.output, "/B\r\n" + narrow(folder) + "\r\n/offre\r\n");
        // and the program takes it back as given
        const std::vector<const wchar_t*> arguments = {L"/B", folder.c_str(), L"/offre"};
        EXPECT_EQ(parseCommandLine(arguments).folder, folder);
    }
}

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
