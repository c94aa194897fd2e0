#include "install.h"

#include "game_folder.h"
#include "payload.h"
#include "prompts.h"
#include "temporary_file.h"
#include "texts.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrune {

namespace {

// Installs one file of the chosen version; returns the name the file it
// replaced was kept under, or "" when that was one the program carries (or
// there was none).
std::wstring installFile(const wchar_t* kind, bool isVersionA, const wchar_t* fileName)
{
    const Payload versionA = Payload::open(std::wstring(kind) + L"_a");
    const Payload versionB = Payload::open(std::wstring(kind) + L"_b");
    const Bytes recreatable[] = {versionA.bytes(), versionB.bytes()};
    // Joined as is, even after a drive root's backslash: Windows reads the
    // doubled separator as one.
    return writeFileKeepingUnknown(isVersionA ? versionA.bytes() : versionB.bytes(),
                                   GameFolder + L"\\" + fileName, recreatable);
}

}  // namespace

bool installVersion(bool isVersionA, Prompts& prompts)
{
    if (GameFolder.empty()) {
        prompts.showMessage(texts::kNotConfigured);
        configureGameFolder(prompts);
        return false;
    }
    // A killed run's temporary files would otherwise stay for good: one
    // search of the folder for both files.
    constexpr std::wstring_view kFileNames[] = {L"ET.exe", L"ETDED.exe"};
    removeLeftoverTemporaries(GameFolder + L"\\", kFileNames);
    std::vector<std::wstring> kept;
    for (const auto& [kind, fileName] : {std::pair{L"ET", L"ET.exe"}, std::pair{L"ETDED", L"ETDED.exe"}}) {
        std::wstring backup = installFile(kind, isVersionA, fileName);
        if (!backup.empty())
            kept.push_back(std::move(backup));
    }
    std::wstring message = isVersionA ? texts::kInstalledA : texts::kInstalledB;
    if (!kept.empty())
        message += L"\r\r" + texts::keptFiles(kept);
    prompts.showMessage(message);
    return true;
}

}  // namespace kestrune
