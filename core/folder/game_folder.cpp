#include "folder/game_folder.h"

#include "files/path.h"
#include "settings/settings_key.h"

namespace kestrune {

std::wstring GameFolder;

void loadGameFolder()
{
    GameFolder.clear();
    std::wstring stored = readSetting(kGameFolderValue).value_or(std::wstring());
    // A folder that is not absolute would be read from the current one:
    // whatever it is, that is no game folder the player chose.
    if (isAbsolutePath(stored))
        GameFolder = std::move(stored);
}

void storeGameFolder(const std::wstring& folder)
{
    writeSetting(kGameFolderValue, folder);
}

void adoptGameFolder(std::wstring folder)
{
    storeGameFolder(folder);
    GameFolder = std::move(folder);
}

}  // namespace kestrune
