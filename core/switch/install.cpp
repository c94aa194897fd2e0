#include "switch/install.h"

#include "error.h"
#include "files/file_contents.h"
#include "files/open_folder.h"
#include "files/path.h"
#include "prompts.h"
#include "switch/backup.h"
#include "switch/folder_lock.h"
#include "switch/replace_file.h"
#include "switch/switch_waits.h"
#include "switch/temporary_file.h"
#include "texts.h"
#include "versions/payload.h"

#include <functional>
#include <iterator>
#include <optional>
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

// The backups that stand once the switch has ended, its way: the names the
// player is told.
std::vector<std::wstring> keptBackups(FileReplacement& client, FileReplacement& server)
{
    std::vector<std::wstring> kept;
    for (FileReplacement* file : {&client, &server}) {
        std::wstring backup = file->commit();
        if (!backup.empty())
            kept.push_back(std::move(backup));
    }
    return kept;
}

// The player hears that the pair is now mixed, and where their own files
// are, after the failure that left it so: the server's too, should its
// rename have been done after all for what the program can tell.
[[noreturn]] void throwHalfSwitch(const Error& failure, FileReplacement& client,
                                  FileReplacement& server)
{
    throw HalfSwitch(texts::halfSwitch(failure.message(), keptBackups(client, server)));
}

// The client's rename is the switch's first change: every wait (the lock,
// the looks, a hold on the client) is over before it. From it on nothing
// waits, so that a mixed pair lasts no longer than the system takes to
// rename one file; only putting the client back may, should the server's
// rename fail, since that makes the pair whole again. A cancel is obeyed up
// to the client's rename, in its pauses between tries too (nothing has
// changed until it is done), and never after it. A client already in place
// (the repair of a mixed pair) makes the server's rename the first change:
// it then waits and obeys a cancel as the client's would.
void renameBoth(FileReplacement& client, FileReplacement& server)
{
    if (!client.needed()) {
        server.replace();
        return;
    }
    try {
        client.replace();
    } catch (const Error& failure) {
        // A rename that cannot be told done or not counts as done.
        if (client.mayHaveChanged())
            throwHalfSwitch(failure, client, server);
        throw;
    }
    seams::betweenRenames();
    const DWORD refused = server.tryReplace();
    if (refused == 0)
        return;
    // Back at once, before even the refusal is read (that may list the
    // running processes).
    bool clientBack = true;
    try {
        client.undo();
    } catch (const std::exception&) {
        clientBack = false;
    }
    try {
        server.throwRefused(refused);
    } catch (const Error& failure) {
        if (clientBack)
            throw;
        throwHalfSwitch(failure, client, server);
    }
}

// A failure's clean-up, before it is told: what the switch made beside the
// files goes, and what is still there after all is named after its text.
void tellWhatIsLeft(Error& failure, FileReplacement& client, FileReplacement& server)
{
    std::vector<std::wstring> backups, temporaries;
    for (FileReplacement* file : {&client, &server})
        file->letGo(backups, temporaries);
    if (!backups.empty() || !temporaries.empty())
        failure.addParagraph(texts::leftFiles(backups, temporaries));
}

// The switch's thread, for the switch's span, fails at once where Windows
// would ask for a disk (a removable drive that lost its medium, a share's
// drive gone): a box there, which no cancel reaches, would hold the switch,
// and the session's end behind it. Added to the thread's own mode (a silent
// run's asks for more), put back at the end: a caller's thread keeps its own.
class NoCriticalErrorBoxes {
public:
    NoCriticalErrorBoxes()
    {
        if (!::SetThreadErrorMode(::GetThreadErrorMode() | SEM_FAILCRITICALERRORS, &previous_))
            previous_ = kUnknown;
    }
    NoCriticalErrorBoxes(const NoCriticalErrorBoxes&) = delete;
    NoCriticalErrorBoxes& operator=(const NoCriticalErrorBoxes&) = delete;
    ~NoCriticalErrorBoxes()
    {
        if (previous_ != kUnknown)
            ::SetThreadErrorMode(previous_, nullptr);
    }

private:
    static constexpr DWORD kUnknown = ~DWORD{0};
    DWORD previous_ = kUnknown;
};

}  // namespace

namespace seams {
void (*betweenRenames)() = [] {};
void (*betweenPreparationSteps)() = [] {};
}

std::wstring switchVersion(bool isVersionA, const std::wstring& folder, SwitchWaits& waits)
{
    const NoCriticalErrorBoxes noBoxes;
    // The looks at the files and the renames wait through them too.
    const SwitchWaits::OnThisThread during(waits);
    const Releases clients(L"ET");
    const Releases servers(L"ETDED");
    // Opened once: its long-path form names every file of the switch, so
    // that a folder near MAX_PATH takes its temporary files and backups too,
    // and its listing finds the leftovers and the backups.
    const OpenFolder opened(folder);
    const std::wstring clientPath = opened.pathOf(L"ET.exe");
    const std::wstring serverPath = opened.pathOf(L"ETDED.exe");
    const std::wstring installed = isVersionA ? texts::kInstalledA : texts::kInstalledB;

    // A killed run's temporary files would otherwise stay for good, and the
    // backups already there are what an unknown file is compared with: one
    // search of the folder for both files and both ends, a directory search
    // costing more than all the rest of keeping a file. A backup named in
    // the seconds that the looks may wait is no harm: a new one never takes
    // an existing name. Others' files are passed to otherFile.
    constexpr std::wstring_view kFileNames[] = {L"ET.exe", L"ETDED.exe"};
    std::vector<std::wstring> backupsFound[std::size(kFileNames)];
    const auto removeLeftovers = [&](const std::function<void(std::wstring_view)>& otherFile) {
        removeLeftoverTemporaries(opened, kFileNames, [&](std::wstring_view name) {
            for (size_t i = 0; i < std::size(kFileNames); ++i) {
                if (isBackupName(name, kFileNames[i]))
                    backupsFound[i].emplace_back(name);
            }
            if (otherFile)
                otherFile(name);
        });
    };

    // A folder that already holds the version is not written to, and takes
    // no lock: this look shares the files with everyone, and gets in the way
    // of no switch under way. Only a lock that a power cut left is removed,
    // as a leftover temporary file is.
    if (holdsPayload(clientPath, clients.of(isVersionA)) &&
        holdsPayload(serverPath, servers.of(isVersionA))) {
        removeLeftovers([&](std::wstring_view name) {
            if (sameNameIgnoringCase(name, kFolderLockName))
                removeLeftoverLock(opened);
        });
        return installed;
    }

    // Both files are looked at before either is written: a server that
    // cannot be replaced (running, read-only, refused) fails the switch with
    // the folder as it was. Either file in use is what the player hears,
    // even when the other one wants rights: an administrator would meet the
    // running game all the same. The lock outlives both replacements, so
    // that what they take away on a failure is gone before another switch
    // looks at the folder.
    std::optional<FolderLock> lock;
    std::optional<FileReplacement> client;
    std::optional<FileReplacement> server;
    const auto lookAtBoth = [&] {
        try {
            client.emplace(clients.of(isVersionA), clientPath, clients.both);
        } catch (const AccessDenied&) {
            try {
                FileReplacement(servers.of(isVersionA), serverPath, servers.both);
            } catch (const FileInUse&) {
                throw;
            } catch (const Error&) {
            }
            throw;
        }
        server.emplace(servers.of(isVersionA), serverPath, servers.both);
    };

    // A change is needed: under the folder's lock the looks are made again
    // from the start, since another switch may have changed the folder
    // before it was ours. A folder that refuses the lock for rights is the
    // offer's case, unless a file is in use or read-only, which an
    // administrator would meet all the same: the looks tell those first.
    try {
        lock.emplace(opened, clientPath);
    } catch (const AccessDenied&) {
        lookAtBoth();
        throw;
    }
    removeLeftovers(nullptr);
    lookAtBoth();

    // Everything that can fail beside the files fails now, with both as
    // they were: then the two renames follow each other. Each step for both
    // files before the next: the two flushes then follow each other too.
    // A cancel (the session's end) is obeyed between any two steps, each of
    // which a slow share may stretch to seconds: what was prepared goes with
    // the replacements, the temporary files deleted and the backups made
    // here discarded.
    const auto nextStep = [&] {
        seams::betweenPreparationSteps();
        waits.stopIfCancelled();
    };
    nextStep();
    try {
        for (FileReplacement* file : {&*client, &*server}) {
            file->writeTemporary();
            nextStep();
        }
        for (FileReplacement* file : {&*client, &*server})
            file->flushTemporary();
        nextStep();
        client->keepUnknown(backupsFound[0]);
        nextStep();
        server->keepUnknown(backupsFound[1]);
        nextStep();
        renameBoth(*client, *server);
    } catch (Error& failure) {
        tellWhatIsLeft(failure, *client, *server);
        throw;
    }

    const std::vector<std::wstring> kept = keptBackups(*client, *server);
    std::wstring message = installed;
    if (!kept.empty())
        message += L"\r\r" + texts::keptFiles(kept);
    return message;
}

void installVersion(bool isVersionA, const std::wstring& folder, Prompts& prompts)
{
    prompts.showMessage(prompts.runSwitch(
        [&](SwitchWaits& waits) { return switchVersion(isVersionA, folder, waits); }));
}

// Prompts' own way: on the caller's thread, with plain waits. Defined here,
// with the switch it runs, so that what core/ asks of the player knows
// nothing of the switch's waits.
std::wstring Prompts::runSwitch(const SwitchRun& run)
{
    SwitchWaits plain;
    return run(plain);
}

}  // namespace kestrune
