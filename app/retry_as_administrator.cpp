#include "retry_as_administrator.h"

#include "application.h"
#include "command_line.h"
#include "elevation.h"
#include "error.h"
#include "game_folder.h"
#include "install.h"
#include "network_folder.h"

namespace kestrune {

Installation installOfferingAdministrator(bool isVersionA, Prompts& prompts,
                                          TApplication& application, HWND window, bool mayOffer)
{
    try {
        const bool installed = installVersion(isVersionA, prompts);
        return {true, installed ? 0u : 1u};
    } catch (const AccessDenied& denied) {
        if (!mayOffer || isElevated() || isNetworkFolder(GameFolder))
            throw;
        if (!application.askRetryAsAdministrator(denied.message()))
            return {false, 1};
        // The copy gets the folder itself: as administrator it may run as
        // another Windows user, whose registry does not hold the player's.
        const std::optional<DWORD> code =
            runElevatedCopy(offerParameters(isVersionA, GameFolder), window);
        if (!code)
            return {false, 1};  // the player said no to Windows: nothing more to say
        return {*code == 0, *code};
    }
}

}  // namespace kestrune
