// The command line: the forms accepted, in any case and with /S before or
// after the action, and every other form refused, /S anywhere sending the
// refusal to the standard error.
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
        {{L"/A", L"D:\\Jeux\\ET\""}, false},  // what "D:\Jeux\ET\" gives
        {{L"/A", L"C:\\ET", L"/A"}, false},   // more arguments
        {{L"/A", L"C:\\ET", L"/offre", L"x"}, false},
        {{L"/A", L"/offre"}, false},  // the elevated copy always has the folder
        {{L"/V", L"C:\\ET", L"/offre"}, false},
        {{L"/offre"}, false},
        {{L"D:\\Jeux\\ET", L"/A"}, false},
        {{L"/A", L"/B"}, false},
        {{L"/V", L"/A"}, false},
        // With "/S" anywhere, in any case, the script hears of its typo.
        {{L"/S"}, true},
        {{L"/s", L"/?"}, true},
        {{L"/?", L"/S"}, true},
        {{L"/S", L"/S", L"/A"}, true},
        {{L"/S", L"/A", L"/S"}, true},
        {{L"/A", L"/S", L"/S"}, true},
        {{L"/A", L"D:\\Jeux\\ET", L"/S"}, true},  // the folder comes last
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

}  // namespace
}  // namespace kestrune::test
