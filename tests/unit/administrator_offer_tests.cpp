// The whole decision to offer a retry as administrator, with fakes for the
// boxes, the installation and the elevated copy, so that it runs without a
// protected folder: only a want of rights, on this machine, in a process
// that is not elevated and was not itself started by the offer, is offered;
// and each answer ends with the code a script reads.
#include "administrator/elevation.h"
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

const std::wstring kFailure = L"Impossible de créer le fichier \"X:\\ET\\ET.exe\". Refusé";

void fakeInstall(bool, const std::wstring&, Prompts&)
{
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
    void TearDown() override
    {
        seams::installVersion = installVersion;
        seams::isElevated = isElevated;
        seams::runElevatedCopy = runElevatedCopy;
        GameFolder.clear();
    }
};

TEST_F(AdministratorOfferTest, OnlyAWantOfRightsHereIsOffered)
{
    struct Case {
        const char* what;
        Outcome outcome;
        const wchar_t* folder;
        bool elevated;
        bool startedByOffer;  // "/offre"
        bool acceptsOffer;
        std::optional<DWORD> copyEndsWith;
        bool offered;
        DWORD exitCode;
    };
    const Case cases[] = {
        {"installed", Outcome::Installed, L"X:\\ET", false, false, true, 0, false, exit_code::kSuccess},
        {"rights, Yes", Outcome::Rights, L"X:\\ET", false, false, true, 0, true, exit_code::kSuccess},
        {"rights, Yes, the copy fails", Outcome::Rights, L"X:\\ET", false, false, true,
         exit_code::kInUse, true, exit_code::kInUse},
        {"rights, No", Outcome::Rights, L"X:\\ET", false, false, false, 0, true,
         exit_code::kRightsNeeded},
        {"rights, Windows' prompt declined", Outcome::Rights, L"X:\\ET", false, false, true,
         std::nullopt, true, exit_code::kRightsNeeded},
        {"rights, network share", Outcome::Rights, L"\\\\serveur\\jeux\\ET", false, false, true, 0,
         false, exit_code::kFailure},
        {"rights, already elevated", Outcome::Rights, L"X:\\ET", true, false, true, 0, false,
         exit_code::kFailure},
        {"rights, the elevated copy itself", Outcome::Rights, L"X:\\ET", false, true, true, 0, false,
         exit_code::kFailure},
        {"in use", Outcome::InUse, L"X:\\ET", false, false, true, 0, false, exit_code::kInUse},
        {"read-only", Outcome::ReadOnly, L"X:\\ET", false, false, true, 0, false, exit_code::kFailure},
        {"half a switch", Outcome::HalfSwitch, L"X:\\ET", false, false, true, 0, false,
         exit_code::kHalfSwitch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        outcome = c.outcome;
        elevated = c.elevated;
        copyEndsWith = c.copyEndsWith;
        copies.clear();
        FakeBoxes boxes;
        boxes.acceptsOffer = c.acceptsOffer;
        FakePrompts prompts;
        CommandLine command;
        command.mode = CommandLine::Mode::Install;
        command.isVersionA = false;
        command.folder = c.folder;
        command.startedByOffer = c.startedByOffer;

        EXPECT_EQ(runCommandLine(command, boxes, prompts), c.exitCode);
        EXPECT_EQ(boxes.offers, c.offered ? std::vector<std::wstring>{kFailure}
                                          : std::vector<std::wstring>{});
        const bool copyRan = c.offered && c.acceptsOffer;
        EXPECT_EQ(copies, copyRan ? std::vector<std::wstring>{offerParameters(false, c.folder)}
                                  : std::vector<std::wstring>{});
        // A failure that was not offered is told as it is.
        const bool told = c.outcome != Outcome::Installed && !c.offered;
        EXPECT_EQ(boxes.errors, told ? std::vector<std::wstring>{kFailure}
                                     : std::vector<std::wstring>{});
    }
}

}  // namespace
}  // namespace kestrune::test
