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

Installation installOfferingAdministrator(bool isVersionA, Prompts& prompts,
                                          Boxes& boxes, HWND window, bool mayOffer)
{
    try {
        const bool installed = installVersion(isVersionA, prompts);
        return {true, installed ? exit_code::kSuccess : exit_code::kNotConfigured};
    } catch (const AccessDenied& denied) {
        if (!mayOffer || isElevated() || isNetworkFolder(GameFolder))
            throw;
        if (!boxes.askRetryAsAdministrator(denied.message()))
            return {false, exit_code::kRightsNeeded};
        // The copy gets the folder itself: as administrator it may run as
        // another Windows user, whose registry does not hold the player's.
        const std::optional<DWORD> code =
            runElevatedCopy(offerParameters(isVersionA, GameFolder), window);
        if (!code)  // the player said no to Windows: nothing more to say
            return {false, exit_code::kRightsNeeded};
        return {*code == 0, *code};
    }
}

}  // namespace kestrune
