// The command line: what is accepted, the folder it names, and quoting that
// survives Windows' own splitting of a command line.
#include "administrator/offer_parameters.h"
#include "command_line/command_line.h"
#include "command_line/given_folder.h"
#include "command_line/standard_output.h"
#include "exit_code.h"
#include "support.h"
#include "texts.h"
#include "wait_bounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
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

// A folder given is taken as the program then uses it, and only when it
// holds the game; the path of one of the game's files names its folder.
TEST(CommandLineTest, GivenFolderMustHoldTheGame)
{
    const ScratchDir game(L"kestrune-donne");
    writeFile(game / L"ET.exe", filler(10, 0xC1));
    const ScratchDir server(L"kestrune-serveur");
    writeFile(server / L"ETDED.exe", filler(10, 0x5E));
    // A folder named as the client is no client.
    const ScratchDir other(L"kestrune-autre");
    ASSERT_TRUE(::CreateDirectoryW((other / L"ET.exe").c_str(), nullptr));
    std::wstring slashes = game.path();
    std::replace(slashes.begin(), slashes.end(), L'\\', L'/');
    const size_t lastSeparator = game.path().find_last_of(L'\\');
    const std::wstring name = game.path().substr(lastSeparator + 1);

    struct Case {
        std::wstring argument;
        std::wstring folder;  // as the program uses it
        bool refused;
    };
    const Case cases[] = {
        {game.path(), game.path(), false},
        {game.path() + L"\\", game.path(), false},
        {slashes + L"/", game.path(), false},
        {game / L"." + L"\\..\\" + name, game.path(), false},
        {game / L"ET.exe", game.path(), false},
        {game / L"ET.exe\\", game.path(), false},
        {server.path(), server.path(), false},
        {server / L"etded.EXE", server.path(), false},
        {other.path(), other.path(), true},
        {other / L"ET.exe", other / L"ET.exe", true},
        {game / L"ETDED.exe", game / L"ETDED.exe", true},  // no such file here
        {game / L"ET.exe\\ET.exe", game / L"ET.exe\\ET.exe", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.argument));
        if (c.refused) {
            EXPECT_EQ(failureOf([&] { givenGameFolder(c.argument); }),
                      texts::notGameFolder(c.folder));
        } else {
            EXPECT_EQ(givenGameFolder(c.argument), c.folder);
        }
    }
}

// A box's line breaks are bare carriage returns; a script reads lines.
TEST(StandardOutputTest, BoxTextBecomesLines)
{
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"A", L"A\r\n"},
        {L"", L"\r\n"},
        {L"un\rdeux", L"un\r\ndeux\r\n"},
        {L"un\r\rdeux", L"un\r\n\r\ndeux\r\n"},
        {L"un\r\ndeux", L"un\r\ndeux\r\n"},  // already a line break
        {L"fin\r", L"fin\r\n"},
        {L"fin\r\n", L"fin\r\n"},
        {L"\r\r\n\r", L"\r\n\r\n\r\n"},
    };
    for (const auto& [box, lines] : cases)
        EXPECT_EQ(asLines(box), lines) << narrow(box);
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

// terminate or abort, in a windowed program: no box waits for a click (the C
// runtime's abort would show one), and the exit code is none of the answers
// 0 to 6, nor abort's own 3, which reads as "not configured".
TEST(InternalFailureTest, EndsAtOnceWithItsOwnCode)
{
    for (const wchar_t* how : {L"terminate", L"abort", L"noexcept"}) {
        SCOPED_TRACE(narrow(how));
        const unique_handle process = startProcess(
            L"\"" + moduleDir() + L"\\internal_failure_probe.exe\" " + how, nullptr, nullptr);
        const bool ended = ::WaitForSingleObject(process.get(), bounds::kStepMs) == WAIT_OBJECT_0;
        if (!ended)
            ::TerminateProcess(process.get(), 1);
        ASSERT_TRUE(ended) << "waits for somebody";
        DWORD code = 0;
        ASSERT_TRUE(::GetExitCodeProcess(process.get(), &code));
        EXPECT_EQ(code, exit_code::kInternalFailure);
        EXPECT_GT(code, 6u);
    }
}

}  // namespace
}  // namespace kestrune::test
