#include "administrator/retry_as_administrator.h"

#include "administrator/elevation.h"
#include "administrator/network_folder.h"
#include "administrator/offer_parameters.h"
#include "boxes.h"
#include "error.h"
#include "exit_code.h"
#include "switch/install.h"

namespace kestrune {

namespace seams {
void (*installVersion)(bool, const std::wstring&, Prompts&) = kestrune::installVersion;
bool (*isElevated)() = kestrune::isElevated;
std::optional<DWORD> (*runElevatedCopy)(const std::wstring&, HWND) = kestrune::runElevatedCopy;
}  // namespace seams

Installation installOfferingAdministrator(bool isVersionA, const std::wstring& folder,
                                          Prompts& prompts, Boxes& boxes, HWND window,
                                          bool mayOffer)
{
    try {
        seams::installVersion(isVersionA, folder, prompts);
        return {true, exit_code::kSuccess};
    } catch (const AccessDenied& denied) {
        if (!mayOffer || seams::isElevated() || isNetworkFolder(folder))
            throw;
        if (!boxes.askRetryAsAdministrator(denied.message()))
            return {false, exit_code::kRightsNeeded};
        // The copy gets the folder itself: as administrator it may run as
        // another Windows user, whose registry does not hold the player's;
        // and by its final path, on a volume's own letter: a subst letter the
        // player reached it by is not the copy's.
        const std::optional<DWORD> code = seams::runElevatedCopy(
            offerParameters(isVersionA, pathForEveryToken(folder)), window);
        if (!code)  // the player said no to Windows: nothing more to say
            return {false, exit_code::kRightsNeeded};
        return {*code == 0, *code};
    }
}

}  // namespace kestrune
