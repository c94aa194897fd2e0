// The whole decision to offer a retry as administrator, with fakes for the
// boxes, the installation and the elevated copy, so that it runs without a
// protected folder: only a want of rights, on this machine, in a process
// that is not elevated and was not itself started by the offer, is offered;
// and each answer ends with the code a script reads.
#include "administrator/elevation.h"
#include "administrator/network_folder.h"
#include "administrator/offer_parameters.h"
#include "administrator/retry_as_administrator.h"
#include "command_line/command_line.h"
#include "command_line/run_command_line.h"
#include "error.h"
#include "exit_code.h"
#include "folder/game_folder.h"
#include "support.h"
#include "switch/install.h"
#include "texts.h"
#include "unit/administrator_fixture.h"
#include "unit/fake_boxes.h"
#include "unit/fake_prompts.h"

#include <gtest/gtest.h>

#include <optional>

namespace kestrune::test {
namespace {

// What the fake installation throws.
enum class Outcome { Installed, Rights, InUse, ReadOnly, HalfSwitch };
Outcome outcome = Outcome::Installed;
bool elevated = false;
std::optional<DWORD> copyEndsWith;  // nothing: the player declined Windows' prompt
std::vector<std::wstring> copies;   // the parameters each elevated copy got
int installs = 0;                   // how often the installation was tried

const std::wstring kFailure = L"Impossible de créer le fichier \"X:\\ET\\ET.exe\". Refusé";

void fakeInstall(bool, const std::wstring&, Prompts&)
{
    ++installs;
    switch (outcome) {
    case Outcome::Installed:
        return;
    case Outcome::Rights:
        throw AccessDenied(kFailure);
    case Outcome::InUse:
        throw FileInUse(kFailure);
    case Outcome::ReadOnly:
        throw Error(kFailure);
    case Outcome::HalfSwitch:
        throw HalfSwitch(kFailure);
    }
}

// Wine maps no network drive: here every drive is one.
UINT WINAPI everyDriveIsRemote(LPCWSTR) { return DRIVE_REMOTE; }

class AdministratorOfferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        seams::installVersion = fakeInstall;
        seams::isElevated = [] { return elevated; };
        seams::runElevatedCopy = [](const std::wstring& parameters, HWND) {
            copies.push_back(parameters);
            return copyEndsWith;
        };
        copies.clear();
    }
    void TearDown() override { GameFolder.clear(); }

private:
    const AdministratorSeams restored_;
};

TEST_F(AdministratorOfferTest, OnlyAWantOfRightsHereIsOffered)
{
    // Given on the command line: the game's folder, the path of its ET.exe,
    // a folder without the game.
    const ScratchDir game(L"kestrune-offre");
    writeFile(game / L"ET.exe", filler(10, 0xC1));
    const ScratchDir empty(L"kestrune-offre-vide");
    struct Case {
        const char* what;
        Outcome outcome;
        std::wstring folder;
        bool networkDrive;  // the folder's drive a mapped network drive
        bool elevated;
        bool startedByOffer;  // "/offre"
        bool acceptsOffer;
        std::optional<DWORD> copyEndsWith;
        bool offered;
        DWORD exitCode;
    };
    const std::wstring here = game.path();
    const Case cases[] = {
        {"installed", Outcome::Installed, here, false, false, false, true, 0, false,
         exit_code::kSuccess},
        {"rights, Yes", Outcome::Rights, here, false, false, false, true, 0, true,
         exit_code::kSuccess},
        // The copy gets the folder, not the file.
        {"rights, Yes, the path of ET.exe given", Outcome::Rights, game / L"ET.exe", false, false,
         false, true, 0, true, exit_code::kSuccess},
        {"rights, Yes, the copy fails", Outcome::Rights, here, false, false, false, true,
         exit_code::kInUse, true, exit_code::kInUse},
        {"rights, No", Outcome::Rights, here, false, false, false, false, 0, true,
         exit_code::kRightsNeeded},
        {"rights, Windows' prompt declined", Outcome::Rights, here, false, false, false, true,
         std::nullopt, true, exit_code::kRightsNeeded},
        {"rights, network drive", Outcome::Rights, here, true, false, false, true, 0, false,
         exit_code::kFailure},
        {"rights, already elevated", Outcome::Rights, here, false, true, false, true, 0, false,
         exit_code::kFailure},
        {"rights, the elevated copy itself", Outcome::Rights, here, false, false, true, true, 0,
         false, exit_code::kFailure},
        {"in use", Outcome::InUse, here, false, false, false, true, 0, false, exit_code::kInUse},
        {"read-only", Outcome::ReadOnly, here, false, false, false, true, 0, false,
         exit_code::kFailure},
        {"half a switch", Outcome::HalfSwitch, here, false, false, false, true, 0, false,
         exit_code::kHalfSwitch},
        // Refused before anything is tried: no installation, no offer.
        {"rights, but not the game's folder", Outcome::Rights, empty.path(), false, false, false,
         true, 0, false, exit_code::kFailure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        outcome = c.outcome;
        elevated = c.elevated;
        copyEndsWith = c.copyEndsWith;
        copies.clear();
        installs = 0;
        if (c.networkDrive)
            seams::driveType = everyDriveIsRemote;
        FakeBoxes boxes;
        boxes.acceptsOffer = c.acceptsOffer;
        FakePrompts prompts;
        CommandLine command;
        command.mode = CommandLine::Mode::Install;
        command.isVersionA = false;
        command.folder = c.folder;
        command.startedByOffer = c.startedByOffer;

        EXPECT_EQ(runCommandLine(command, boxes, prompts), c.exitCode);
        seams::driveType = ::GetDriveTypeW;
        const bool isGame = c.folder != empty.path();
        EXPECT_EQ(installs, isGame ? 1 : 0);
        EXPECT_EQ(boxes.offers, c.offered ? std::vector<std::wstring>{kFailure}
                                          : std::vector<std::wstring>{});
        const bool copyRan = c.offered && c.acceptsOffer;
        EXPECT_EQ(copies, copyRan ? std::vector<std::wstring>{offerParameters(false, here)}
                                  : std::vector<std::wstring>{});
        // A failure that was not offered is told as it is.
        const std::wstring told = isGame ? kFailure : texts::notGameFolder(empty.path());
        EXPECT_EQ(boxes.errors, c.outcome != Outcome::Installed && !c.offered
                                    ? std::vector<std::wstring>{told}
                                    : std::vector<std::wstring>{});
    }
}

}  // namespace
}  // namespace kestrune::test
