#include "folder/first_start.h"

#include "files/path.h"
#include "folder/find_game.h"
#include "folder/game_folder.h"
#include "prompts.h"
#include "texts.h"

#include <optional>
#include <string>

namespace kestrune {

void configureGameFolder(Prompts& prompts)
{
    prompts.showMessage(texts::kChooseGameExe);
    const std::optional<std::wstring> chosen =
        prompts.chooseFile(GameFolder.empty() ? findGame() : GameFolder);
    if (!chosen)
        return;
    adoptGameFolder(ExtractFileDir(*chosen));
}

// Does not check GameFolder itself: haveGameFolder calls it only while that is empty.
bool adoptFoundGame(Prompts& prompts)
{
    std::wstring found = findGame();
    if (found.empty() || !prompts.askYesNo(texts::foundGame(found)))
        return false;
    adoptGameFolder(std::move(found));
    return true;
}

bool haveGameFolder(Prompts& prompts)
{
    // Found where its installer put it, and accepted: installed there.
    if (!GameFolder.empty() || adoptFoundGame(prompts))
        return true;
    prompts.showMessage(texts::kNotConfigured);
    configureGameFolder(prompts);
    // False even when a folder was just chosen; the next call finds GameFolder set and asks
    // nothing.
    return false;
}

bool haveOrChooseGameFolder(Prompts& prompts)
{
    // GameFolder is empty when the configuration starts, and stays so only
    // when it is cancelled.
    return haveGameFolder(prompts) || !GameFolder.empty();
}

}  // namespace kestrune
