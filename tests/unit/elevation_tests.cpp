// The elevated copy's start. The copy runs in a logon session of its own,
// which has none of the player's mapped network drives nor subst letters: the
// program, its current folder and the game folder it is given must be named
// without them. Windows' prompt is not shown: the start is seen through
// ShellExecuteExW's seam, where the player declines it, so no copy runs. The
// program's drive is played as a mapped one through the final path's seam
// (Wine maps no network drive); the second letter for the game's drive is a
// real drive of the prefix.
#include "administrator/elevation.h"
#include "administrator/network_folder.h"
#include "administrator/offer_parameters.h"
#include "administrator/retry_as_administrator.h"
#include "error.h"
#include "exit_code.h"
#include "files/path.h"
#include "process/module_file_name.h"
#include "process/system_library.h"
#include "support.h"
#include "switch/install.h"
#include "unit/administrator_fixture.h"
#include "unit/fake_boxes.h"
#include "unit/fake_prompts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

namespace kestrune::test {
namespace {

// The share the program's drive is mapped from.
const std::wstring kShare = L"\\\\serveur\\jeux";

struct CopyStart {
    std::wstring verb;
    std::wstring program;
    std::wstring parameters;
    std::wstring currentFolder;
};
std::vector<CopyStart> starts;

std::wstring orEmpty(LPCWSTR text) { return text ? text : L""; }

BOOL WINAPI recordStart(SHELLEXECUTEINFOW* info)
{
    starts.push_back({orEmpty(info->lpVerb), orEmpty(info->lpFile), orEmpty(info->lpParameters),
                      orEmpty(info->lpDirectory)});
    ::SetLastError(ERROR_CANCELLED);  // the player's No to Windows' prompt
    return FALSE;
}

wchar_t programDrive() { return static_cast<wchar_t>(std::towupper(moduleFileName()[0])); }

// The program's drive as Windows reports a mapped network drive: remote, and
// the files on it named by the share in their final path.
UINT WINAPI programDriveIsRemote(LPCWSTR root)
{
    return static_cast<wchar_t>(std::towupper(root[0])) == programDrive() ? DRIVE_REMOTE
                                                                           : ::GetDriveTypeW(root);
}

DWORD WINAPI finalPathOnTheShare(HANDLE file, LPWSTR path, DWORD size, DWORD flags)
{
    std::wstring final(::GetFinalPathNameByHandleW(file, nullptr, 0, flags), L'\0');
    if (final.empty() ||
        ::GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()), flags) !=
            final.size() - 1)
        return 0;
    final.pop_back();
    const std::wstring onDrive = std::wstring(L"\\\\?\\") + programDrive() + L":";
    if (startsWithIgnoringCase(final, onDrive))
        final = L"\\\\?\\UNC" + kShare.substr(1) + final.substr(onDrive.size());
    if (final.size() >= size)
        return static_cast<DWORD>(final.size() + 1);
    std::copy(final.begin(), final.end(), path);
    path[final.size()] = L'\0';
    return static_cast<DWORD>(final.size());
}

void refusedForRights(bool, const std::wstring&, Prompts&)
{
    throw AccessDenied(L"Impossible de créer le fichier \"ET.exe\". Refusé");
}

class ElevationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        seams::installVersion = refusedForRights;
        seams::isElevated = [] { return false; };
        seams::shellExecuteEx = recordStart;
        seams::driveType = programDriveIsRemote;
        seams::finalPathName = finalPathOnTheShare;
        starts.clear();
    }

private:
    const AdministratorSeams restored_;
};

// Started from the mapped drive, in a prompt at the second letter's root, on
// the game folder given through that letter: the copy gets the program by
// the share's UNC path, System32 as its current folder, and the game folder
// on its own drive's letter.
TEST_F(ElevationTest, CopyIsGivenNamesThatHoldWithoutThePlayersDrives)
{
    const ScratchDir game(L"kestrune-elevation");
    writeFile(game / L"ET.exe", filler(10, 0xC1));
    const std::wstring onItsDrive = game.path();
    const wchar_t gameDrive = static_cast<wchar_t>(std::towupper(onItsDrive[0]));
    if (gameDrive == programDrive() || gameDrive >= L'S')
        GTEST_SKIP() << "the game's scratch folder is on the program's drive, or after S:";
    // S: on the game drive's own folder, after it in the alphabet: a second
    // letter for that drive, resolved as Windows resolves a subst letter.
    const WineDrive second(L'S', std::wstring(1, gameDrive) + L":\\");
    const std::wstring onSecondLetter = L"S" + onItsDrive.substr(1);
    const CurrentFolder prompt(second.root());

    const std::wstring given[] = {onSecondLetter, L"\\\\?\\" + onSecondLetter, onItsDrive};
    for (const std::wstring& folder : given) {
        SCOPED_TRACE(narrow(folder));
        starts.clear();
        FakeBoxes boxes;
        boxes.acceptsOffer = true;
        FakePrompts prompts;
        const Installation installation =
            installOfferingAdministrator(false, folder, prompts, boxes, nullptr, true);
        EXPECT_FALSE(installation.closesWindow);
        EXPECT_EQ(installation.exitCode, exit_code::kRightsNeeded);
        EXPECT_EQ(boxes.offers.size(), 1u);
        ASSERT_EQ(starts.size(), 1u);
        const CopyStart& copy = starts[0];
        EXPECT_EQ(copy.verb, L"runas");
        const std::wstring onTheShare = kShare + moduleFileName().substr(2);
        EXPECT_TRUE(sameNameIgnoringCase(copy.program, onTheShare))
            << narrow(copy.program) << " is not " << narrow(onTheShare);
        EXPECT_EQ(copy.currentFolder, systemFolder());
        EXPECT_EQ(copy.parameters, offerParameters(false, onItsDrive));
    }
}

}  // namespace
}  // namespace kestrune::test
