// A file of the pair that another program has: a hold that ends is waited
// for, one that lasts or a running program is "in use" with nothing written,
// another switch of the same folder is waited for, and a client that cannot
// be put back after the server failed is told, never left unsaid.
#include "command_line/command_line.h"
#include "command_line/run_command_line.h"
#include "error.h"
#include "exit_code.h"
#include "folder/game_folder.h"
#include "support.h"
#include "switch/backup.h"
#include "switch/folder_lock.h"
#include "switch/install.h"
#include "switch/refused_file.h"
#include "switch/switch_waits.h"
#include "switch/temporary_file.h"
#include "texts.h"
#include "unique.h"
#include "unit/fake_boxes.h"
#include "unit/fake_prompts.h"
#include "wait_bounds.h"
#include "versions/file_identity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kestrune::test {
namespace {

using Files = std::map<std::wstring, std::vector<std::byte>>;

// A handle on the file that shares reading and writing but not deletion, as
// a scanner or a sync agent opens a new executable.
unique_hfile holdOpen(const std::wstring& path)
{
    return unique_hfile(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
}

class InUseTest : public ::testing::Test {
protected:
    ScratchDir game{L"kestrune-in-use"};
    FakePrompts prompts;
    const std::vector<std::byte> oldClient = filler(10000, 0xC1);
    const std::vector<std::byte> oldServer = filler(20000, 0x5E);

    void SetUp() override { GameFolder = game.path(); }
    void TearDown() override
    {
        GameFolder.clear();
        seams::betweenRenames = [] {};
        seams::folderLockWaitMs = 10000;
    }
    void startWith(const std::optional<std::vector<std::byte>>& client,
                   const std::vector<std::byte>& server)
    {
        for (const std::wstring& name : game.entries())
            ASSERT_TRUE(::DeleteFileW((game / name).c_str()));
        if (client)
            writeFile(game / L"ET.exe", *client);
        writeFile(game / L"ETDED.exe", server);
    }
    Failure install(bool isVersionA)
    {
        return failureAndKindOf([&] { installVersion(isVersionA, GameFolder, prompts); });
    }
    // "kestrune.exe /B <game>", told through boxes: the exit code.
    DWORD installBFromTheCommandLine(FakeBoxes& boxes)
    {
        CommandLine command;
        command.mode = CommandLine::Mode::Install;
        command.isVersionA = false;
        command.folder = game.path();
        return runCommandLine(command, boxes, prompts);
    }
    void expectVersionB()
    {
        EXPECT_EQ(readFile(game / L"ET.exe"), payloadBytes(L"ET_B"));
        EXPECT_EQ(readFile(game / L"ETDED.exe"), payloadBytes(L"ETDED_B"));
    }
};

// A scanner that lets go after 1.5 s, of the server then of the client: the
// switch waits for it, with real pauses, and goes through.
TEST_F(InUseTest, HoldThatEndsIsWaitedFor)
{
    for (const wchar_t* file : {L"ETDED.exe", L"ET.exe"}) {
        SCOPED_TRACE(narrow(file));
        startWith(payloadBytes(L"ET_A"), payloadBytes(L"ETDED_A"));
        unique_hfile hold = holdOpen(game / file);
        ASSERT_TRUE(hold);
        std::thread scanner([&] {
            ::Sleep(1500);
            hold.reset();
        });
        const CountedPauses pauses(true);
        const Failure failure = install(false);
        scanner.join();
        EXPECT_EQ(failure.text, L"(no failure)");
        EXPECT_GT(CountedPauses::count, 0) << "the hold was met";
        expectVersionB();
    }
}

// Every way to a local folder takes the same lock: Win32's prefixes, "/"
// for "\\", "." and "..", a trailing backslash, case, a short name, a link to
// it (a junction or a symbolic link on Windows), the drive's administrative
// share on this computer. A folder that is not there, or a UNC path no
// server answers, is one folder however it is spelled; another folder is
// another lock.
TEST_F(InUseTest, OneLockForEverySpellingOfAFolder)
{
    const std::wstring path = game.path();
    const std::wstring name = folderLockName(path);
    const ScratchDir elsewhere(L"kestrune-link");
    const HostLink link(elsewhere / L"jeu", path);
    ASSERT_EQ(path[1], L':');
    const std::wstring share = path.substr(0, 1) + L"$" + path.substr(2);
    wchar_t computer[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD computerLength = MAX_COMPUTERNAME_LENGTH + 1;
    ASSERT_TRUE(::GetComputerNameW(computer, &computerLength));
    std::wstring upper = path, lower = path, slashes = path;
    ::CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    ::CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));
    std::replace(slashes.begin(), slashes.end(), L'\\', L'/');
    wchar_t shortPath[MAX_PATH] = {};
    ASSERT_NE(::GetShortPathNameW(path.c_str(), shortPath, MAX_PATH), 0u);
    ASSERT_NE(std::wstring(shortPath), path) << "the scratch folder has a short name";
    const std::wstring leaf = path.substr(path.rfind(L'\\') + 1);
    const std::wstring sameFolder[] = {
        L"\\\\?\\" + path,
        L"\\\\.\\" + path,
        L"\\\\?\\" + lower + L"\\",
        slashes,
        slashes + L"/",
        L"//?/" + slashes,
        path + L"\\.",
        path + L"\\..\\" + leaf,
        L"\\\\?\\" + path + L"\\..\\" + leaf + L"\\.",
        path + L"\\",
        upper,
        lower,
        shortPath,
        L"\\\\?\\" + std::wstring(shortPath),
        link.path(),
        L"\\\\?\\" + link.path() + L"\\",
        L"\\\\localhost\\" + share,
        L"\\\\?\\UNC\\127.0.0.1\\" + share + L"\\",
        L"//" + std::wstring(computer) + L"/" + share,
    };
    for (const std::wstring& spelling : sameFolder)
        EXPECT_EQ(folderLockName(spelling), name) << narrow(spelling);

    const std::wstring missing = folderLockName(game / L"other");
    EXPECT_NE(missing, name);
    for (const std::wstring& spelling :
         {L"\\\\?\\" + game / L"other", lower + L"/OTHER/", L"\\\\localhost\\" + share + L"\\other"})
        EXPECT_EQ(folderLockName(spelling), missing) << narrow(spelling);

    const std::wstring network = folderLockName(L"\\\\serveur\\jeux\\ET");
    for (const wchar_t* spelling :
         {L"\\\\?\\UNC\\serveur\\jeux\\ET", L"\\\\.\\unc\\SERVEUR\\jeux\\ET\\",
          L"//serveur/jeux/ET/", L"\\\\serveur\\jeux\\autre\\..\\ET\\."})
        EXPECT_EQ(folderLockName(spelling), network) << narrow(spelling);
    EXPECT_NE(folderLockName(L"\\\\serveur\\jeux\\ET2"), network);
    EXPECT_NE(folderLockName(L"\\\\serveur\\c$\\ET"), folderLockName(L"C:\\ET"));
}

// Another switch of the same folder is waited for; one that does not end in
// time makes this one "in use", with nothing written; one killed half-way
// leaves the lock free.
TEST_F(InUseTest, OneSwitchAtATimePerFolder)
{
    const std::wstring name = folderLockName(game.path());
    seams::folderLockWaitMs = 1000;
    struct Case {
        const char* what;
        DWORD heldMs;
        bool releases;  // else its owner ends without letting go
        bool switches;
    };
    const Case cases[] = {
        {"a switch that ends in time", 300, true, true},
        {"a switch that outlasts the wait", 3000, true, false},
        {"a switch killed half-way", 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startWith(payloadBytes(L"ET_A"), payloadBytes(L"ETDED_A"));
        const Files before = game.contents();
        const unique_handle taken(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        std::thread other([&] {
            const unique_handle mutex(::CreateMutexW(nullptr, TRUE, name.c_str()));
            ::SetEvent(taken.get());
            ::Sleep(c.heldMs);
            if (c.releases)
                ::ReleaseMutex(mutex.get());
        });
        ASSERT_EQ(::WaitForSingleObject(taken.get(), 10000), WAIT_OBJECT_0);
        if (!c.releases)
            other.join();
        const Failure failure = install(false);
        if (c.releases)
            other.join();
        if (c.switches) {
            EXPECT_EQ(failure.text, L"(no failure)");
            expectVersionB();
        } else {
            EXPECT_TRUE(failure.inUse) << narrow(failure.text);
            EXPECT_EQ(failure.text, texts::cannotCreateFile(
                                        game / L"ET.exe", systemErrorText(ERROR_SHARING_VIOLATION)));
            EXPECT_EQ(game.contents(), before);
        }
    }
}

// Hears what a switch waits for, on the switch's thread, as the window does.
class Listener final : public SwitchWaits::Watcher {
public:
    Listener() : waits(this) {}
    void awaitedChanged() override { heard.push_back(waits.awaited()); }

    SwitchWaits waits;
    std::vector<Awaited> heard;
};

// The outcome of a switch of the test's folder run on a thread of its own.
struct Outcome {
    bool cancelled = false;
    std::wstring text;  // the success text or the failure's
};

Outcome switchOnAThread(bool isVersionA, SwitchWaits& waits, const std::function<void()>& meanwhile)
{
    Outcome outcome;
    std::thread running([&] {
        try {
            outcome.text = switchVersion(isVersionA, GameFolder, waits);
        } catch (const SwitchCancelled&) {
            outcome.cancelled = true;
        } catch (const Error& failure) {
            outcome.text = failure.message();
        }
    });
    meanwhile();
    running.join();
    return outcome;
}

// The first of two switches, once it holds the folder's lock (between its
// renames), lets the test start the second, then goes on only once the
// second waits for it, or once the bound has passed without that.
std::atomic<SwitchWaits*> secondSwitch = nullptr;
HANDLE firstHoldsTheLock = nullptr;
bool secondWaitedForFirst = false;
void holdUntilTheSecondWaits()
{
    SwitchWaits* const second = secondSwitch.exchange(nullptr);
    if (!second)
        return;  // the second switch's own renames
    ::SetEvent(firstHoldsTheLock);
    const DWORD started = ::GetTickCount();
    while (!(secondWaitedForFirst = second->awaited().kind == Awaited::Kind::OtherSwitch) &&
           ::GetTickCount() - started < bounds::kStepMs)
        ::Sleep(10);
}

// Two switches of one folder at once, one through a link to it (a junction
// or a symbolic link on Windows) and one through the folder itself: whichever
// comes first, the second waits for it, then runs; the folder ends as the
// second leaves it.
TEST_F(InUseTest, SwitchesThroughALinkAndThroughTheFolderRunOneAfterTheOther)
{
    const ScratchDir elsewhere(L"kestrune-link");
    const HostLink link(elsewhere / L"jeu", game.path());
    const unique_handle holds(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    firstHoldsTheLock = holds.get();
    seams::betweenRenames = holdUntilTheSecondWaits;
    struct Case {
        const char* what;
        std::wstring first;
        std::wstring second;
    };
    const Case cases[] = {
        {"the link first", link.path(), game.path()},
        {"the folder first", game.path(), link.path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startWith(payloadBytes(L"ET_A"), payloadBytes(L"ETDED_A"));
        Listener second;
        secondSwitch = &second.waits;
        secondWaitedForFirst = false;
        const auto outcomeOf = [](bool isVersionA, const std::wstring& folder, SwitchWaits& waits) {
            try {
                return switchVersion(isVersionA, folder, waits);
            } catch (const Error& failure) {
                return failure.message();
            }
        };
        std::wstring firstText, secondText;
        std::thread first([&] {
            SwitchWaits plain;
            firstText = outcomeOf(false, c.first, plain);
        });
        const bool held = ::WaitForSingleObject(holds.get(), bounds::kStepMs) == WAIT_OBJECT_0;
        std::thread then([&] { secondText = outcomeOf(true, c.second, second.waits); });
        first.join();
        then.join();
        ASSERT_TRUE(held) << narrow(firstText);
        EXPECT_TRUE(secondWaitedForFirst) << "the second switch did not wait for the first";
        EXPECT_EQ(firstText, texts::kInstalledB);
        EXPECT_EQ(secondText, texts::kInstalledA);
        EXPECT_EQ(readFile(game / L"ET.exe"), payloadBytes(L"ET_A"));
        EXPECT_EQ(readFile(game / L"ETDED.exe"), payloadBytes(L"ETDED_A"));
        ASSERT_FALSE(second.heard.empty());
        EXPECT_EQ(second.heard[0].kind, Awaited::Kind::OtherSwitch);
    }
}

// A cancel while the switch waits, or before it has changed anything, stops
// it with the folder as it was; the wait was told (which file, or another
// switch) and its end too.
TEST_F(InUseTest, CancelBeforeTheFirstChangeLeavesTheFolderAsItWas)
{
    const std::wstring lockName = folderLockName(game.path());
    struct Case {
        const char* what;
        const wchar_t* heldFile;  // else another switch, or nothing at all
        bool otherSwitch;
        Awaited::Kind awaited;
    };
    const Case cases[] = {
        {"the client held", L"ET.exe", false, Awaited::Kind::File},
        {"the server held", L"ETDED.exe", false, Awaited::Kind::File},
        {"another switch of the folder", nullptr, true, Awaited::Kind::OtherSwitch},
        {"cancelled before it starts", nullptr, false, Awaited::Kind::Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startWith(oldClient, oldServer);
        const Files before = game.contents();
        unique_hfile held;
        if (c.heldFile) {
            held = holdOpen(game / c.heldFile);
            ASSERT_TRUE(held);
        }
        unique_handle otherSwitch;
        if (c.otherSwitch) {
            otherSwitch.reset(::CreateMutexW(nullptr, TRUE, lockName.c_str()));
            ASSERT_TRUE(otherSwitch);
        }
        Listener listener;
        if (c.awaited == Awaited::Kind::Nothing)
            listener.waits.cancel();
        const Outcome outcome = switchOnAThread(false, listener.waits, [&] {
            if (c.awaited == Awaited::Kind::Nothing)
                return;
            // Cancelled once the wait is under way: a wait that is not
            // cancelled outlasts this bound (a hold for good, a lock never let go).
            const DWORD started = ::GetTickCount();
            while (listener.waits.awaited().kind != c.awaited &&
                   ::GetTickCount() - started < bounds::kStepMs)
                ::Sleep(10);
            listener.waits.cancel();
        });
        if (otherSwitch)
            ::ReleaseMutex(otherSwitch.get());
        held.reset();
        EXPECT_TRUE(outcome.cancelled) << narrow(outcome.text);
        EXPECT_EQ(game.contents(), before) << "nothing written, nothing left beside";
        if (c.awaited == Awaited::Kind::Nothing) {
            EXPECT_TRUE(listener.heard.empty());
            continue;
        }
        ASSERT_EQ(listener.heard.size(), 2u);
        EXPECT_EQ(listener.heard[0].kind, c.awaited);
        EXPECT_EQ(listener.heard[0].fileName, c.heldFile ? c.heldFile : L"");
        EXPECT_EQ(listener.heard[1].kind, Awaited::Kind::Nothing);
    }
}

// Once the client is in place a cancel is not obeyed: the switch runs to its
// end, and the pair is whole.
SwitchWaits* waitsToCancel = nullptr;
TEST_F(InUseTest, CancelAfterTheFirstChangeIsNotObeyed)
{
    startWith(payloadBytes(L"ET_A"), payloadBytes(L"ETDED_A"));
    Listener listener;
    waitsToCancel = &listener.waits;
    seams::betweenRenames = [] { waitsToCancel->cancel(); };
    const Outcome outcome = switchOnAThread(false, listener.waits, [] {});
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_EQ(outcome.text, texts::kInstalledB);
    expectVersionB();
    EXPECT_EQ(game.entries(), (std::vector<std::wstring>{L"ET.exe", L"ETDED.exe"}));
}

// Between the two renames another program takes the server (the put-back
// then goes through) or the server and the new client (it cannot): the
// folder ends as it was, or as the text says, with the exit code a script
// acts on. The server's rename is tried once, and nothing waits between the
// two renames: only the client's put-back may. Until its rename the server's
// new file, written before the client's, is shared with no other program.
HANDLE takenServer = INVALID_HANDLE_VALUE;
HANDLE takenClient = INVALID_HANDLE_VALUE;
bool takesClientToo = false;
int pausesBeforeServer = 0;
std::string newServerOpened;  // what another program met opening it
void takeBetweenRenames()
{
    pausesBeforeServer = CountedPauses::count;
    newServerOpened = "no new server file";
    for (const std::wstring& name : entriesOf(GameFolder)) {
        if (name.rfind(L"ETDED.exe.kestrune-", 0) != 0)
            continue;
        try {
            const FileHolder scanner(GameFolder + L"\\" + name, true);
            newServerOpened = "opened";
        } catch (const std::runtime_error& refused) {
            newServerOpened = refused.what();
        }
    }
    takenServer = ::CreateFileW((GameFolder + L"\\ETDED.exe").c_str(), GENERIC_READ, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (takesClientToo)
        takenClient = ::CreateFileW((GameFolder + L"\\ET.exe").c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
}

TEST_F(InUseTest, ServerTakenBetweenTheRenames)
{
    struct Case {
        const char* what;
        std::optional<std::vector<std::byte>> client;  // nothing: no client at all
        bool olderBackup;  // ET.exe.bak already keeps the client's bytes
        bool unknownServer;
        bool clientTaken;
        DWORD exitCode;
        const wchar_t* kept;  // named after the warning
    };
    const std::vector<std::byte> clientA = payloadBytes(L"ET_A");
    const std::vector<std::byte> serverA = payloadBytes(L"ETDED_A");
    const Case cases[] = {
        {"the other version's client, put back", clientA, false, false, false, exit_code::kInUse, L""},
        {"an unknown client, put back", oldClient, false, false, false, exit_code::kInUse, L""},
        {"an unknown client kept before, put back", oldClient, true, false, false,
         exit_code::kInUse, L""},
        {"no client, put back", std::nullopt, false, false, false, exit_code::kInUse, L""},
        {"an unknown pair, put back", oldClient, false, true, false, exit_code::kInUse, L""},
        {"the other version's client, left", clientA, false, false, true, exit_code::kHalfSwitch, L""},
        {"an unknown client, left", oldClient, false, false, true, exit_code::kHalfSwitch,
         L"ET.exe.bak"},
        {"no client, left", std::nullopt, false, false, true, exit_code::kHalfSwitch, L""},
    };
    const CountedPauses pauses;
    seams::betweenRenames = takeBetweenRenames;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RecordedRenames renames;
        startWith(c.client, c.unknownServer ? oldServer : serverA);
        if (c.olderBackup)
            writeFile(game / L"ET.exe.bak", oldClient);
        Files expected = game.contents();
        takesClientToo = c.clientTaken;

        FakeBoxes boxes;
        const DWORD exitCode = installBFromTheCommandLine(boxes);
        ::CloseHandle(std::exchange(takenServer, INVALID_HANDLE_VALUE));
        if (takenClient != INVALID_HANDLE_VALUE)
            ::CloseHandle(std::exchange(takenClient, INVALID_HANDLE_VALUE));

        EXPECT_EQ(exitCode, c.exitCode);
        EXPECT_EQ(newServerOpened.rfind("file_holder failed: error 32", 0), 0u) << newServerOpened;
        EXPECT_EQ(RecordedRenames::onto(L"ETDED.exe"), 1) << "the server's rename is tried once";
        if (!c.clientTaken) {
            EXPECT_EQ(CountedPauses::count, pausesBeforeServer)
                << "a pause once the client had changed";
        }
        EXPECT_TRUE(boxes.messages.empty());
        const std::wstring serverFailure =
            texts::cannotCreateFile(game / L"ETDED.exe", systemErrorText(ERROR_SHARING_VIOLATION));
        std::wstring text = serverFailure;
        if (c.clientTaken) {
            text += L".\r\rAttention : ET.exe et ETDED.exe ne sont plus de la même version. "
                    L"Relancez la version voulue quand le fichier sera libre.";
            if (*c.kept)
                text += std::wstring(L"\r\rAncien fichier conservé : ") + c.kept;
            // What the text says: the new client, the old server, the
            // player's own client where it names it.
            expected.erase(L"ET.exe");
            if (c.client && *c.kept)
                expected[c.kept] = *c.client;
            expected[L"ET.exe"] = payloadBytes(L"ET_B");
        }
        EXPECT_EQ(boxes.errors, std::vector<std::wstring>{text});
        if (c.unknownServer) {
            // The server's backup was made before the renames, and the
            // program that took the server keeps it from being deleted. It
            // is the server itself under a second name (a hard link: no
            // byte, no room lost), the backup the next switch keeps anyway.
            EXPECT_EQ(identityOf(game / L"ETDED.exe.bak"), identityOf(game / L"ETDED.exe"));
            ::DeleteFileW((game / L"ETDED.exe.bak").c_str());
        }
        EXPECT_EQ(game.contents(), expected);
    }
}

// A network redirector may report a rename as failed after it was done:
// what the target then holds decides. The new client or server in place is
// a success; after the server was taken, the client back in place is a
// put-back, whatever the put-back's own rename reported. Never a plain
// failure over a folder that changed, never a warning over one that did not.
TEST_F(InUseTest, RenameReportedFailedAfterItWasDone)
{
    struct Case {
        const char* what;
        std::vector<std::byte> client;
        const wchar_t* reportedFailed;  // the rename onto this file...
        int at;                         // ...numbered so: 1 the switch's, 2 the put-back's
        bool serverTaken;               // between the renames
        DWORD exitCode;
    };
    const std::vector<std::byte> clientA = payloadBytes(L"ET_A");
    const Case cases[] = {
        {"the client's rename", clientA, L"ET.exe", 1, false, exit_code::kSuccess},
        {"an unknown client's rename", oldClient, L"ET.exe", 1, false, exit_code::kSuccess},
        {"the server's rename", clientA, L"ETDED.exe", 1, false, exit_code::kSuccess},
        {"the client's put-back", clientA, L"ET.exe", 2, true, exit_code::kInUse},
        {"an unknown client's put-back", oldClient, L"ET.exe", 2, true, exit_code::kInUse},
    };
    const CountedPauses pauses;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startWith(c.client, payloadBytes(L"ETDED_A"));
        const Files before = game.contents();
        const RecordedRenames renames(c.reportedFailed, c.at);
        takesClientToo = false;
        if (c.serverTaken)
            seams::betweenRenames = takeBetweenRenames;
        else
            seams::betweenRenames = [] {};
        prompts.messages.clear();

        FakeBoxes boxes;
        const DWORD exitCode = installBFromTheCommandLine(boxes);
        if (takenServer != INVALID_HANDLE_VALUE)
            ::CloseHandle(std::exchange(takenServer, INVALID_HANDLE_VALUE));

        EXPECT_EQ(RecordedRenames::onto(c.reportedFailed), c.at) << "the rename was met";
        EXPECT_EQ(exitCode, c.exitCode);
        if (c.serverTaken) {
            const std::wstring serverInUse = texts::cannotCreateFile(
                game / L"ETDED.exe", systemErrorText(ERROR_SHARING_VIOLATION));
            EXPECT_EQ(boxes.errors, std::vector<std::wstring>{serverInUse});
            EXPECT_EQ(game.contents(), before);
            continue;
        }
        EXPECT_TRUE(boxes.errors.empty()) << narrow(boxes.errors.empty() ? L"" : boxes.errors[0]);
        Files after = {{L"ET.exe", payloadBytes(L"ET_B")},
                       {L"ETDED.exe", payloadBytes(L"ETDED_B")}};
        std::wstring message = texts::kInstalledB;
        if (c.client == oldClient) {
            after[L"ET.exe.bak"] = oldClient;
            message += L"\r\rAncien fichier conservé : ET.exe.bak";
        }
        EXPECT_EQ(game.contents(), after);
        EXPECT_EQ(prompts.messages, std::vector<std::wstring>{message});
    }
}

// A program that takes a file of the pair for a moment, after the looks, as
// its rename comes: it lets go in the first pause, or the player closes the
// window then, while the program still holds it. The pause is the seam's; the cancel goes through the switch's
// own waits.
const wchar_t* heldAtItsRename = L"";
HANDLE heldMoment = INVALID_HANDLE_VALUE;
bool cancelInThePause = false;
std::optional<bool> cancelAnswered;
// Whether the rename's information names that file of the game folder.
bool renameOnto(LPVOID info, const wchar_t* name)
{
    const auto* rename = static_cast<const FILE_RENAME_INFO*>(info);
    return std::wstring(rename->FileName, rename->FileNameLength / sizeof(wchar_t)) ==
           GameFolder + L"\\" + name;
}
BOOL WINAPI holdAtTheRename(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info, DWORD size)
{
    if (kind == FileRenameInfo && heldMoment == INVALID_HANDLE_VALUE && !cancelAnswered &&
        renameOnto(info, heldAtItsRename)) {
        const std::wstring target = GameFolder + L"\\" + heldAtItsRename;
        heldMoment = ::CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                                   nullptr);
    }
    return ::SetFileInformationByHandle(file, kind, info, size);
}
void letGoInThePause(DWORD)
{
    // Cancelled, the file stays held until the switch has ended.
    if (cancelInThePause) {
        cancelAnswered = waitsToCancel->cancel();
    } else {
        cancelAnswered = false;  // the moment is over: no other hold
        ::CloseHandle(std::exchange(heldMoment, INVALID_HANDLE_VALUE));
    }
    // The switch's own pause, cut short: it obeys the cancel, if any.
    SwitchWaits::ofThisThread().pause(0);
}
BOOL WINAPI refuseHardLinks(LPCWSTR, LPCWSTR, LPSECURITY_ATTRIBUTES)
{
    ::SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
}

// A rename that meets a brief hold waits for it and obeys a cancel in its
// pauses, whichever file's rename is the first change: the server's when the
// client is in place already (the repair of a mixed pair). A cancel there
// finds nothing changed nor under way (cancel() is true) and leaves the
// folder as it was: no backup either, even a copy (hard links refused) of a
// client that the program holding it keeps from being read. (A hard link
// would be another name of the held file itself: no one can delete it while
// a program holds the file without sharing deletion.)
TEST_F(InUseTest, BriefHoldAtTheFirstChangeIsWaitedForOrCancelled)
{
    struct Case {
        const char* what;
        std::vector<std::byte> client;
        const wchar_t* held;
        bool cancel;
        bool hardLinks;
    };
    const std::vector<std::byte> clientB = payloadBytes(L"ET_B");
    const Case cases[] = {
        {"the repair, the hold ends", clientB, L"ETDED.exe", false, true},
        {"the repair, cancelled", clientB, L"ETDED.exe", true, true},
        {"an unknown client kept by a copy, cancelled", oldClient, L"ET.exe", true, false},
    };
    const seams::WaitBeforeRetryFunction realPause = seams::waitBeforeRetry;
    seams::waitBeforeRetry = letGoInThePause;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startWith(c.client, payloadBytes(L"ETDED_A"));
        const Files before = game.contents();
        heldAtItsRename = c.held;
        cancelInThePause = c.cancel;
        cancelAnswered.reset();
        Listener listener;
        waitsToCancel = &listener.waits;
        seams::setFileInformation = holdAtTheRename;
        if (!c.hardLinks)
            seams::createHardLink = refuseHardLinks;
        const Outcome outcome = switchOnAThread(false, listener.waits, [] {});
        seams::setFileInformation = ::SetFileInformationByHandle;
        seams::createHardLink = ::CreateHardLinkW;
        if (heldMoment != INVALID_HANDLE_VALUE)
            ::CloseHandle(std::exchange(heldMoment, INVALID_HANDLE_VALUE));

        if (!cancelAnswered) {
            ADD_FAILURE() << "no pause: " << narrow(outcome.text);
            continue;
        }
        if (c.cancel) {
            EXPECT_TRUE(*cancelAnswered) << "a change under way in a pause";
            EXPECT_TRUE(outcome.cancelled) << narrow(outcome.text);
            EXPECT_EQ(game.contents(), before) << "nothing written, nothing left beside";
        } else {
            EXPECT_EQ(outcome.text, texts::kInstalledB);
            EXPECT_EQ(game.contents(), (Files{{L"ET.exe", clientB},
                                              {L"ETDED.exe", payloadBytes(L"ETDED_B")}}));
        }
    }
    seams::waitBeforeRetry = realPause;
}

// The client's rename reported failed, with its file then kept open by a
// second handle that shares nothing (the target cannot be read): done, the
// handle tells it by its name; when the handle cannot tell either, the
// client counts as changed and the player hears of a mixed pair, with their
// own client named. Not done, the new file goes with its handle, even while
// the other one has it open, and the folder is as it was.
HANDLE keptOpen = INVALID_HANDLE_VALUE;
bool clientRenameDone = true;
BOOL WINAPI keepTheClientsFileOpen(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info,
                                   DWORD size)
{
    if (kind != FileRenameInfo || keptOpen != INVALID_HANDLE_VALUE || !renameOnto(info, L"ET.exe"))
        return ::SetFileInformationByHandle(file, kind, info, size);
    ::DuplicateHandle(::GetCurrentProcess(), file, ::GetCurrentProcess(), &keptOpen, 0, FALSE,
                      DUPLICATE_SAME_ACCESS);
    if (clientRenameDone && !::SetFileInformationByHandle(file, kind, info, size))
        return FALSE;
    ::SetLastError(clientRenameDone ? ERROR_UNEXP_NET_ERR : ERROR_WRITE_PROTECT);
    return FALSE;
}
BOOL WINAPI noFileName(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info, DWORD size)
{
    if (kind == FileNameInfo) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return ::GetFileInformationByHandleEx(file, kind, info, size);
}

TEST_F(InUseTest, ClientsRenameReportedFailedIsToldByItsHandle)
{
    struct Case {
        const char* what;
        std::vector<std::byte> client;
        bool done;
        bool handleTells;
        DWORD exitCode;
    };
    const std::vector<std::byte> clientA = payloadBytes(L"ET_A");
    const Case cases[] = {
        {"done, told by the handle", clientA, true, true, exit_code::kSuccess},
        {"done, an unknown client, told by the handle", oldClient, true, true, exit_code::kSuccess},
        {"done or not, untold", clientA, true, false, exit_code::kHalfSwitch},
        {"done or not, an unknown client, untold", oldClient, true, false, exit_code::kHalfSwitch},
        {"not done", oldClient, false, true, exit_code::kFailure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startWith(c.client, payloadBytes(L"ETDED_A"));
        const Files before = game.contents();
        clientRenameDone = c.done;
        prompts.messages.clear();
        seams::setFileInformation = keepTheClientsFileOpen;
        if (!c.handleTells)
            seams::getFileInformationEx = noFileName;
        FakeBoxes boxes;
        const DWORD exitCode = installBFromTheCommandLine(boxes);
        seams::setFileInformation = ::SetFileInformationByHandle;
        seams::getFileInformationEx = ::GetFileInformationByHandleEx;
        ASSERT_NE(keptOpen, INVALID_HANDLE_VALUE) << "the client's rename was met";
        ::CloseHandle(std::exchange(keptOpen, INVALID_HANDLE_VALUE));

        EXPECT_EQ(exitCode, c.exitCode);
        const bool unknown = c.client == oldClient;
        Files after = {{L"ET.exe", payloadBytes(L"ET_B")}, {L"ETDED.exe", payloadBytes(L"ETDED_B")}};
        if (unknown)
            after[L"ET.exe.bak"] = oldClient;
        const std::wstring failure = texts::cannotCreateFile(
            game / L"ET.exe", systemErrorText(c.done ? ERROR_UNEXP_NET_ERR : ERROR_WRITE_PROTECT));
        if (!c.done) {
            EXPECT_EQ(boxes.errors, std::vector<std::wstring>{failure});
            EXPECT_EQ(game.contents(), before) << "nothing written, nothing left beside";
        } else if (c.handleTells) {
            EXPECT_TRUE(boxes.errors.empty()) << narrow(boxes.errors.empty() ? L"" : boxes.errors[0]);
            EXPECT_EQ(prompts.messages,
                      std::vector<std::wstring>{std::wstring(texts::kInstalledB) +
                                                (unknown ? L"\r\rAncien fichier conservé : ET.exe.bak"
                                                         : L"")});
            EXPECT_EQ(game.contents(), after);
        } else {
            EXPECT_EQ(boxes.errors, std::vector<std::wstring>{texts::halfSwitch(
                                        failure, unknown ? std::vector<std::wstring>{L"ET.exe.bak"}
                                                         : std::vector<std::wstring>{})});
            after[L"ETDED.exe"] = payloadBytes(L"ETDED_A");
            EXPECT_EQ(game.contents(), after);
        }
    }
}

// Where the volume gives no file identities (index 0 for every file, as
// some SMB servers and NAS report), no two files are taken for one: an
// unknown client whose rename was reported failed after it was done stays
// kept as ET.exe.bak; a running server is still recognised (by its full
// path, told at once), and a server of the same name running from another
// folder is not taken for it (the hold on ours is waited for).
TEST_F(InUseTest, FilesWithoutIdentities)
{
    const FakeFileIndexes noIndex(0);
    const CountedPauses pauses;
    {
        SCOPED_TRACE("an unknown client, its rename reported failed");
        startWith(oldClient, payloadBytes(L"ETDED_A"));
        const RecordedRenames renames(L"ET.exe", 1);
        EXPECT_EQ(install(false).text, L"(no failure)");
        EXPECT_EQ(game.contents(), (Files{{L"ET.exe", payloadBytes(L"ET_B")},
                                          {L"ET.exe.bak", oldClient},
                                          {L"ETDED.exe", payloadBytes(L"ETDED_B")}}));
    }
    const ScratchDir elsewhere{L"kestrune-other-game"};
    writeFile(elsewhere / L"ETDED.exe", programBytes());
    for (const bool ours : {true, false}) {
        SCOPED_TRACE(ours ? "our server running" : "another folder's server running, ours held");
        startWith(payloadBytes(L"ET_A"), programBytes());
        const Files before = game.contents();
        CountedPauses::count = 0;
        Failure failure;
        {
            const RunningImage running(ours ? game / L"ETDED.exe" : elsewhere / L"ETDED.exe");
            std::optional<FileHolder> held;
            if (!ours)
                held.emplace(game / L"ETDED.exe");
            failure = install(false);
        }
        EXPECT_TRUE(failure.inUse) << narrow(failure.text);
        EXPECT_EQ(failure.text, texts::cannotCreateFile(game / L"ETDED.exe",
                                                        systemErrorText(ERROR_SHARING_VIOLATION)));
        if (ours) {
            EXPECT_EQ(CountedPauses::count, 0) << "told at once, as a running program";
        } else {
            EXPECT_GT(CountedPauses::count, 0) << "waited for, as a hold";
        }
        EXPECT_EQ(game.contents(), before);
    }
}

// A full disk on the server's temporary file fails before either file is
// renamed: the client is never touched, so there is nothing to put back.
// Needs the 1600 KiB drive of scripts/test.sh (as root).
int renames = 0;
TEST_F(InUseTest, FullDiskOnTheServerRenamesNothing)
{
    const char* drive = std::getenv("KESTRUNE_SMALL_DISK_DIR");
    if (!drive || !*drive)
        GTEST_SKIP() << "KESTRUNE_SMALL_DISK_DIR is not set (needs root to mount a small tmpfs)";
    GameFolder = std::wstring(drive, drive + std::strlen(drive));
    const std::wstring client = GameFolder + L"\\ET.exe";
    const std::wstring server = GameFolder + L"\\ETDED.exe";
    const auto unknownClient = filler(4096, 0xC2), unknownServer = filler(4096, 0x5F);
    writeFile(client, unknownClient);
    writeFile(server, unknownServer);
    renames = 0;
    seams::betweenRenames = [] { ++renames; };

    EXPECT_EQ(install(true).text, L"Erreur d'écriture dans le flux");
    EXPECT_EQ(renames, 0) << "the client was renamed before the server's file was written";
    EXPECT_EQ(readFile(client), unknownClient);
    EXPECT_EQ(readFile(server), unknownServer);
    EXPECT_EQ(entriesOf(GameFolder), (std::vector<std::wstring>{L"ET.exe", L"ETDED.exe"}))
        << "no backup, no temporary file";
    ::DeleteFileW(client.c_str());
    ::DeleteFileW(server.c_str());
}

}  // namespace
}  // namespace kestrune::test
