// The command line: the forms accepted, in any case and with the switches
// in any order, a folder whose last backslash turned into a quote read as it
// was typed, and every other form refused, /S anywhere sending the refusal to
// the standard error.
#include "command_line/command_line.h"
#include "support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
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
        bool silent;
    };
    using enum CommandLine::Mode;
    const Case cases[] = {
        {{}, Window, true, std::nullopt, false, false},
        {{L"/A"}, Install, true, std::nullopt, false, false},
        {{L"/a"}, Install, true, std::nullopt, false, false},
        {{L"/B"}, Install, false, std::nullopt, false, false},
        {{L"/b"}, Install, false, std::nullopt, false, false},
        {{L"/A", L"D:\\Jeux\\ET"}, Install, true, L"D:\\Jeux\\ET", false, false},
        {{L"/b", L"C:\\"}, Install, false, L"C:\\", false, false},
        {{L"/B", L"c:/Jeux"}, Install, false, L"c:/Jeux", false, false},
        {{L"/B", L"\\\\serveur\\jeux\\ET"}, Install, false, L"\\\\serveur\\jeux\\ET", false, false},
        {{L"/A", L"C:\\Program Files\\ET", L"/offre"}, Install, true, L"C:\\Program Files\\ET", true,
         false},
        {{L"/?"}, Usage, true, std::nullopt, false, false},
        // "/S" before or after the action, in any case.
        {{L"/S", L"/A"}, Install, true, std::nullopt, false, true},
        {{L"/b", L"/s"}, Install, false, std::nullopt, false, true},
        {{L"/s", L"/B", L"D:\\Jeux\\ET"}, Install, false, L"D:\\Jeux\\ET", false, true},
        {{L"/A", L"/S", L"D:\\Jeux\\ET"}, Install, true, L"D:\\Jeux\\ET", false, true},
        // "/V": the configured folder or the one given.
        {{L"/V"}, Query, true, std::nullopt, false, false},
        {{L"/v", L"D:\\Jeux\\ET"}, Query, true, L"D:\\Jeux\\ET", false, false},
        {{L"/S", L"/V"}, Query, true, std::nullopt, false, true},
        {{L"/V", L"/s", L"\\\\serveur\\jeux\\ET"}, Query, true, L"\\\\serveur\\jeux\\ET", false,
         true},
        // The switches in any order, around the folder too.
        {{L"/A", L"D:\\Jeux\\ET", L"/S"}, Install, true, L"D:\\Jeux\\ET", false, true},
        {{L"/b", L"D:\\Jeux\\ET", L"/s"}, Install, false, L"D:\\Jeux\\ET", false, true},
        {{L"D:\\Jeux\\ET", L"/A"}, Install, true, L"D:\\Jeux\\ET", false, false},
        {{L"D:\\Jeux\\ET", L"/S", L"/V"}, Query, true, L"D:\\Jeux\\ET", false, true},
        {{L"/S", L"D:\\Jeux\\ET", L"/B"}, Install, false, L"D:\\Jeux\\ET", false, true},
        // The elevated copy's line, with "/S" anywhere before its marker.
        {{L"/S", L"/B", L"C:\\ET", L"/offre"}, Install, false, L"C:\\ET", true, true},
        {{L"/B", L"/S", L"C:\\ET", L"/offre"}, Install, false, L"C:\\ET", true, true},
    };
    for (const Case& c : cases) {
        const CommandLine command = parse(c.arguments);
        std::wstring shown;
        for (const wchar_t* argument : c.arguments)
            shown += std::wstring(argument) + L" ";
        SCOPED_TRACE(narrow(shown));
        EXPECT_EQ(command.mode, c.mode);
        EXPECT_EQ(command.silent, c.silent);
        if (c.mode == Install) {
            EXPECT_EQ(command.isVersionA, c.isVersionA);
        }
        EXPECT_EQ(command.folder, c.folder);
        EXPECT_EQ(command.startedByOffer, c.startedByOffer);
    }
}

TEST(CommandLineTest, RejectedForms)
{
    struct Case {
        std::vector<const wchar_t*> arguments;
        bool silent;  // reported on the standard error, not in a box
    };
    const Case cases[] = {
        {{L"/C"}, false},
        {{L"/?", L"/A"}, false},  // the question stands alone
        {{L"/A", L"/?"}, false},
        {{L"-?"}, false},
        {{L"A"}, false},
        {{L"-A"}, false},
        {{L"/AB"}, false},
        {{L"/A", L"Jeux\\ET"}, false},    // relative
        {{L"/A", L"\\Jeux\\ET"}, false},  // relative to the current drive
        {{L"/A", L"C:Jeux"}, false},      // relative to C:'s current folder
        {{L"/A", L"C:"}, false},
        {{L"/A", L""}, false},
        {{L"/A", L"D:\\Jeux\"ET"}, false},  // a quote inside: never in a name
        {{L"/A", L"D:\\ET", L"C:\\ET"}, false},  // one folder at most
        {{L"/A", L"D:\\ET", L"D:\\ET"}, false},
        {{L"/A", L"C:\\ET", L"/A"}, false},   // more arguments
        {{L"/A", L"C:\\ET", L"/offre", L"x"}, false},
        {{L"/A", L"/offre"}, false},  // the elevated copy always has the folder
        {{L"/offre", L"/A", L"C:\\ET"}, false},  // the marker comes last, after its folder
        {{L"/A", L"/offre", L"C:\\ET"}, false},
        {{L"C:\\ET", L"/A", L"/offre"}, false},
        {{L"/A", L"C:\\ET", L"/OFFRE"}, false},
        {{L"/A", L"C:\\ET", L"/offre", L"/offre"}, false},
        {{L"/V", L"C:\\ET", L"/offre"}, false},
        {{L"/offre"}, false},
        {{L"/A", L"/B"}, false},
        {{L"/V", L"/A"}, false},
        // With "/S" anywhere, in any case, the script hears of its typo.
        {{L"/S"}, true},
        {{L"/s", L"/?"}, true},
        {{L"/?", L"/S"}, true},
        {{L"/S", L"/S", L"/A"}, true},
        {{L"/S", L"/A", L"/S"}, true},
        {{L"/A", L"/S", L"/S"}, true},
        {{L"/A", L"C:\\ET", L"/offre", L"/S"}, true},
        {{L"/S", L"/A", L"D:\\Jeux\\ET", L"/S"}, true},
        {{L"/S", L"/C"}, true},
        {{L"/V", L"Jeux", L"/s"}, true},
        {{L"/S", L"D:\\Jeux\\ET"}, true},
    };
    for (const Case& c : cases) {
        std::wstring shown;
        for (const wchar_t* argument : c.arguments)
            shown += std::wstring(argument) + L" ";
        const CommandLine command = parse(c.arguments);
        EXPECT_EQ(command.mode, CommandLine::Mode::Invalid) << narrow(shown);
        EXPECT_EQ(command.silent, c.silent) << narrow(shown);
    }
}

// The line as a shortcut, a batch file or Windows PowerShell 5.1 writes it,
// split by the real C runtime (print_args.exe, the same runtime as the
// program's): a folder whose last backslash stands before its closing quote
// is the folder as typed, and what followed it on the line is read as the
// arguments it was typed as. ASCII only: the runtime's output is read back
// byte for character.
TEST(CommandLineTest, FolderTypedWithItsLastBackslash)
{
    struct Case {
        std::wstring line;
        CommandLine::Mode mode;
        bool isVersionA;
        std::optional<std::wstring> folder;
        bool silent;
    };
    using enum CommandLine::Mode;
    const Case cases[] = {
        {L"/A \"D:\\Jeux\\ET\\\"", Install, true, L"D:\\Jeux\\ET\\", false},
        {L"/A \"D:\\Jeux\\ET\\\" /S", Install, true, L"D:\\Jeux\\ET\\", true},
        {L"/b \"D:\\Mes jeux\\ET\\\"  /s", Install, false, L"D:\\Mes jeux\\ET\\", true},
        {L"/V \"D:\\Mes jeux\\ET\\\"\t/S", Query, true, L"D:\\Mes jeux\\ET\\", true},
        {L"/S /B \"D:\\Mes jeux\\ET\\\"", Install, false, L"D:\\Mes jeux\\ET\\", true},
        {L"\"D:\\Mes jeux\\ET\\\" /S /A", Install, true, L"D:\\Mes jeux\\ET\\", true},
        {L"/A D:\\Jeux\\ET\\\" /S", Install, true, L"D:\\Jeux\\ET\\", true},
        {L"/A \"C:\\\"", Install, true, L"C:\\", false},
        {L"/B \"\\\\serveur\\jeux\\ET\\\" /S", Install, false, L"\\\\serveur\\jeux\\ET\\", true},
        // Written as the rules want it: unchanged.
        {L"/A \"D:\\Mes jeux\\ET\\\\\" /S", Install, true, L"D:\\Mes jeux\\ET\\", true},
        // Refused, each as the line asked: silent when it holds "/S".
        {L"/A \"Jeux\\ET\\\" /S", Invalid, true, std::nullopt, true},
        {L"/A \"D:\\Jeux\\ET\\\" /S /S", Invalid, true, std::nullopt, true},
        {L"/A \"D:\\Jeux\\ET\\\" /C", Invalid, true, std::nullopt, false},
        {L"/A \"D:\\Jeux\\A\\\" \"D:\\Jeux\\B\\\"", Invalid, true, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.line));
        const RunResult run = runAndCapture(L"\"" + moduleDir() + L"\\print_args.exe\" " + c.line);
        ASSERT_EQ(run.exitCode, 0u);
        std::vector<std::wstring> split;
        for (size_t at = 0, end; (end = run.output.find("\r\n", at)) != std::string::npos;
             at = end + 2)
            split.emplace_back(run.output.begin() + at, run.output.begin() + end);
        std::vector<const wchar_t*> arguments;
        for (const std::wstring& argument : split)
            arguments.push_back(argument.c_str());

        const CommandLine command = parse(arguments);
        EXPECT_EQ(command.mode, c.mode) << run.output;
        EXPECT_EQ(command.silent, c.silent);
        if (c.mode != Invalid) {
            EXPECT_EQ(command.isVersionA, c.isVersionA);
            EXPECT_EQ(command.folder, c.folder);
            EXPECT_FALSE(command.startedByOffer);
        }
    }
}

}  // namespace
}  // namespace kestrune::test
