#include "folder/game_folder.h"

#include "settings/settings_key.h"

namespace kestrune {

std::wstring GameFolder;

void loadGameFolder()
{
    GameFolder.clear();
    GameFolder = readSetting(kGameFolderValue).value_or(std::wstring());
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
