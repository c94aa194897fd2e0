#include "install.h"

#include "find_game.h"
#include "game_folder.h"
#include "payload.h"
#include "prompts.h"
#include "replace_file.h"
#include "temporary_file.h"
#include "texts.h"

#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

namespace {

// Both releases of one of the game's files: A's bytes first, then B's.
struct Releases {
    explicit Releases(const std::wstring& kind)
        : a(Payload::open(kind + L"_a")), b(Payload::open(kind + L"_b"))
    {
    }
    Bytes of(bool isVersionA) const { return both[isVersionA ? 0 : 1]; }

    const Payload a;
    const Payload b;
    const Bytes both[2] = {a.bytes(), b.bytes()};
};

}  // namespace

bool installVersion(bool isVersionA, Prompts& prompts)
{
    // Found where its installer put it, and accepted: installed there.
    if (GameFolder.empty() && !adoptFoundGame(prompts)) {
        prompts.showMessage(texts::kNotConfigured);
        configureGameFolder(prompts);
        return false;
    }
    // A killed run's temporary files would otherwise stay for good: one
    // search of the folder for both files.
    constexpr std::wstring_view kFileNames[] = {L"ET.exe", L"ETDED.exe"};
    removeLeftoverTemporaries(GameFolder + L"\\", kFileNames);

    const Releases clients(L"ET");
    const Releases servers(L"ETDED");
    // Both files are looked at before either is written: a server that
    // cannot be replaced (running, read-only, refused) fails the switch with
    // the folder as it was. Joined as is, even after a drive root's
    // backslash: Windows reads the doubled separator as one.
    FileReplacement client(clients.of(isVersionA), GameFolder + L"\\ET.exe", clients.both);
    FileReplacement server(servers.of(isVersionA), GameFolder + L"\\ETDED.exe", servers.both);

    // The client first, as always. Should the server still fail (a full
    // disk), the client goes back as it was before the failure is told: the
    // player is never left with half a switch they do not know about.
    client.replace();
    try {
        server.replace();
    } catch (...) {
        try {
            client.undo();
        } catch (...) {
            // The server's failure is the one to tell; the client's backup,
            // if any, stays (the client is not what it keeps).
        }
        throw;
    }

    std::vector<std::wstring> kept;
    for (FileReplacement* file : {&client, &server}) {
        std::wstring backup = file->commit();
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
