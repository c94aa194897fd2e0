#include "retry_as_administrator.h"

#include "boxes.h"
#include "command_line.h"
#include "elevation.h"
#include "error.h"
#include "exit_code.h"
#include "game_folder.h"
#include "install.h"
#include "network_folder.h"

namespace kestrune {

namespace seams {
bool (*installVersion)(bool, Prompts&) = kestrune::installVersion;
bool (*isElevated)() = kestrune::isElevated;
std::optional<DWORD> (*runElevatedCopy)(const std::wstring&, HWND) = kestrune::runElevatedCopy;
}  // namespace seams

Installation installOfferingAdministrator(bool isVersionA, Prompts& prompts,
                                          Boxes& boxes, HWND window, bool mayOffer)
{
    try {
        const bool installed = seams::installVersion(isVersionA, prompts);
        return {true, installed ? exit_code::kSuccess : exit_code::kNotConfigured};
    } catch (const AccessDenied& denied) {
        if (!mayOffer || seams::isElevated() || isNetworkFolder(GameFolder))
            throw;
        if (!boxes.askRetryAsAdministrator(denied.message()))
            return {false, exit_code::kRightsNeeded};
        // The copy gets the folder itself: as administrator it may run as
        // another Windows user, whose registry does not hold the player's.
        const std::optional<DWORD> code =
            seams::runElevatedCopy(offerParameters(isVersionA, GameFolder), window);
        if (!code)  // the player said no to Windows: nothing more to say
            return {false, exit_code::kRightsNeeded};
        return {*code == 0, *code};
    }
}

}  // namespace kestrune
