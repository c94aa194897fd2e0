#include "install.h"

#include "game_folder.h"
#include "payload.h"
#include "prompts.h"
#include "texts.h"

#include <string>

namespace kestrune {

namespace {

void installFile(const std::wstring& payloadName, const wchar_t* fileName)
{
    const Payload payload = Payload::open(payloadName);
    // Joined as is, even after a drive root's backslash: Windows reads the
    // doubled separator as one.
    writeFileAtomically(payload.bytes(), GameFolder + L"\\" + fileName);
}

}  // namespace

bool installVersion(bool isVersionA, Prompts& prompts)
{
    if (GameFolder.empty()) {
        prompts.showMessage(texts::kNotConfigured);
        configureGameFolder(prompts);
        return false;
    }
    const std::wstring letter = isVersionA ? L"a" : L"b";
    installFile(L"ET_" + letter, L"ET.exe");
    installFile(L"ETDED_" + letter, L"ETDED.exe");
    prompts.showMessage(isVersionA ? texts::kInstalledA : texts::kInstalledB);
    return true;
}

}  // namespace kestrune
