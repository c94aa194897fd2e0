// The command line of the copy the offer starts as administrator: its
// folder goes through the real C runtime's splitting and is read back
// exactly.
#include "administrator/offer_parameters.h"
#include "command_line/command_line.h"
#include "support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune::test {
namespace {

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

}  // namespace
}  // namespace kestrune::test
