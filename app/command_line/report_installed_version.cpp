#include "command_line/report_installed_version.h"

#include "boxes.h"
#include "exit_code.h"
#include "folder/game_folder.h"
#include "texts.h"
#include "versions/installed_version.h"

namespace kestrune {

DWORD reportInstalledVersion(Boxes& boxes, bool silent)
{
    if (GameFolder.empty()) {
        // The same box the buttons show first, without the dialog after it:
        // this question asks for nothing to be set up.
        if (silent)
            boxes.showError(texts::kNotConfigured);
        else
            boxes.showMessage(texts::kNotConfigured);
        return exit_code::kNotConfigured;
    }
    switch (installedVersion(GameFolder)) {
    case InstalledVersion::A:
        boxes.showMessage(silent ? texts::kSilentVersionA : texts::kInstalledVersionA);
        return exit_code::kSuccess;
    case InstalledVersion::B:
        boxes.showMessage(silent ? texts::kSilentVersionB : texts::kInstalledVersionB);
        return exit_code::kSuccess;
    case InstalledVersion::None:
        break;
    }
    boxes.showMessage(silent ? texts::kSilentNoVersion : texts::kNoVersionInstalled);
    return exit_code::kFailure;
}

}  // namespace kestrune
