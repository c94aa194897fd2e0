// The switch of a folder as a whole: the chosen version's pair written, all
// or nothing (a running game, a failed backup of the server, a full disk on
// the server's file or a server taken between the renames leave the folder
// as it was, or as the text says, with the exit code a script acts on), a
// file that already holds the version left as it is, a drive root and a
// folder gone; and the installation ended by force at any moment.
#include "error.h"
#include "exit_code.h"
#include "files/path.h"
#include "folder/game_folder.h"
#include "support.h"
#include "switch/backup.h"
#include "switch/install.h"
#include "switch/temporary_file.h"
#include "texts.h"
#include "unique.h"
#include "unit/fake_boxes.h"
#include "unit/fake_prompts.h"
#include "unit/switch_fixture.h"
#include "versions/payload.h"
#include "wait_bounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace kestrune::test {
namespace {

TEST_F(InstallTest, WritesBothExecutablesOfTheChosenVersion)
{
    struct Case {
        bool isVersionA;
        const wchar_t* client;
        const wchar_t* server;
        const wchar_t* message;
    };
    // The folder starts with executables the program does not carry: the
    // first installation keeps them, the next ones replace its own files.
    const Case cases[] = {
        {true, L"ET_A", L"ETDED_A",
         L"La version A (la vieille) a été charger avec succés\r\r"
         L"Anciens fichiers conservés : ET.exe.bak, ETDED.exe.bak"},
        {false, L"ET_B", L"ETDED_B", L"La version B (la nouvelle) a été charger avec succés"},
        {false, L"ET_B", L"ETDED_B", L"La version B (la nouvelle) a été charger avec succés"},
        {true, L"ET_A", L"ETDED_A", L"La version A (la vieille) a été charger avec succés"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.client));
        prompts.messages.clear();
        installVersion(c.isVersionA, GameFolder, prompts);
        EXPECT_EQ(game.contents(), (std::map<std::wstring, std::vector<std::byte>>{
                                       {L"ET.exe", payloadBytes(c.client)},
                                       {L"ET.exe.bak", oldClient},
                                       {L"ETDED.exe", payloadBytes(c.server)},
                                       {L"ETDED.exe.bak", oldServer},
                                   }));
        EXPECT_EQ(prompts.messages, std::vector<std::wstring>{c.message});
    }
    EXPECT_EQ(prompts.dialogs, 0);
}

TEST_F(InstallTest, RunningGameStopsBeforeAnythingIsWritten)
{
    {
        FileHolder game_running(game / L"ET.exe");
        const std::wstring failure = failureOf([&] { installVersion(true, GameFolder, prompts); });
        EXPECT_EQ(failure.rfind(L"Impossible de créer le fichier \"" + game / L"ET.exe" + L"\". ", 0), 0u)
            << narrow(failure);
    }
    EXPECT_EQ(readFile(game / L"ET.exe"), oldClient);
    EXPECT_EQ(readFile(game / L"ETDED.exe"), oldServer);
    EXPECT_TRUE(prompts.messages.empty());
}

// A program that takes the server between the look and its replacement: the
// hard link of its backup is refused, and the copy that follows cannot read
// the file the program now holds.
HANDLE grabbedServer = INVALID_HANDLE_VALUE;
BOOL WINAPI grabServerAndRefuseLink(LPCWSTR link, LPCWSTR existing, LPSECURITY_ATTRIBUTES security)
{
    const std::wstring_view target(existing);
    if (target.size() < 9 || target.substr(target.size() - 9) != L"ETDED.exe")
        return ::CreateHardLinkW(link, existing, security);
    grabbedServer = ::CreateFileW(existing, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ::SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
}

// The server's backup fails: everything that can fail is done before either
// file is renamed, so the folder is as it was, whatever the client was, and
// a backup made for the client in this run goes too.
TEST_F(InstallTest, FailedBackupOfTheServerLeavesTheFolderAsItWas)
{
    struct Case {
        const char* what;
        std::optional<std::vector<std::byte>> client;  // nothing: no client at all
    };
    const Case cases[] = {
        {"the other version's client", payloadBytes(L"ET_A")},
        {"an unknown client", oldClient},
        {"no client", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::wstring& name : game.entries())
            ASSERT_TRUE(::DeleteFileW((game / name).c_str()));
        if (c.client)
            writeFile(game / L"ET.exe", *c.client);
        writeFile(game / L"ETDED.exe", oldServer);
        const Files before = game.contents();

        seams::createHardLink = grabServerAndRefuseLink;
        const Failure failure = failureOfInstalling(false, prompts);
        seams::createHardLink = ::CreateHardLinkW;
        ::CloseHandle(std::exchange(grabbedServer, INVALID_HANDLE_VALUE));

        EXPECT_EQ(failure.text, texts::cannotCreateFile(game / L"ETDED.exe.bak",
                                                        systemErrorText(ERROR_SHARING_VIOLATION)));
        EXPECT_EQ(game.contents(), before);
        EXPECT_TRUE(prompts.messages.empty());
    }
}

// A file that already holds the chosen version is not written again (not
// even through a temporary file and a rename): its last write stays where it
// was, and a read-only one is no refusal. The other file is written.
TEST_F(InstallTest, FileAlreadyHoldingTheVersionIsNotWritten)
{
    struct Case {
        const char* what;
        const wchar_t* client;
        const wchar_t* server;
        bool readOnly;  // the files already in place are marked read-only
    };
    const Case cases[] = {
        {"both in place", L"ET_B", L"ETDED_B", false},
        {"both in place, read-only", L"ET_B", L"ETDED_B", true},
        {"the client in place", L"ET_B", L"ETDED_A", false},
        {"the server in place", L"ET_A", L"ETDED_B", true},
    };
    const SYSTEMTIME newYear2001{2001, 1, 1, 1, 12, 0, 0, 0};
    FILETIME longAgo{};
    ASSERT_TRUE(::SystemTimeToFileTime(&newYear2001, &longAgo));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.messages.clear();
        for (const std::wstring& name : game.entries())
            ASSERT_TRUE(::DeleteFileW((game / name).c_str()));
        const std::pair<const wchar_t*, const wchar_t*> files[] = {{L"ET.exe", c.client},
                                                                    {L"ETDED.exe", c.server}};
        for (const auto& [file, payload] : files) {
            writeFile(game / file, payloadBytes(payload));
            unique_hfile handle(::CreateFileW((game / file).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                              OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(::SetFileTime(handle.get(), nullptr, nullptr, &longAgo));
        }
        for (const auto& [file, payload] : files) {
            if (c.readOnly && std::wstring(payload).back() == L'B') {
                ASSERT_TRUE(::SetFileAttributesW((game / file).c_str(), FILE_ATTRIBUTE_READONLY));
            }
        }

        installVersion(false, GameFolder, prompts);
        for (const auto& [file, payload] : files) {
            ::SetFileAttributesW((game / file).c_str(), FILE_ATTRIBUTE_NORMAL);
            const bool inPlace = std::wstring(payload).back() == L'B';
            EXPECT_EQ(lastWriteTime(game / file) == longAgo, inPlace) << narrow(file);
        }
        EXPECT_EQ(game.contents(), (Files{{L"ET.exe", payloadBytes(L"ET_B")},
                                          {L"ETDED.exe", payloadBytes(L"ETDED_B")}}));
        EXPECT_EQ(prompts.messages, std::vector<std::wstring>{texts::kInstalledB});
    }
}

// Needs a drive of its own: scripts/test.sh links an empty folder as one and
// names it in KESTRUNE_ROOT_DRIVE.
TEST_F(InstallTest, DriveRootFolderIsJoinedWithItsBackslash)
{
    const char* drive = std::getenv("KESTRUNE_ROOT_DRIVE");
    if (!drive || !*drive)
        GTEST_SKIP() << "KESTRUNE_ROOT_DRIVE is not set";
    GameFolder = ExtractFileDir(std::wstring(drive, drive + std::strlen(drive)) + L"\\ET.exe");
    ASSERT_EQ(GameFolder.size(), 3u) << "a root keeps its backslash";
    const std::wstring client = GameFolder + L"ET.exe";
    const std::wstring server = GameFolder + L"ETDED.exe";

    installVersion(true, GameFolder, prompts);
    EXPECT_EQ(readFile(client), payloadBytes(L"ET_A"));
    EXPECT_EQ(readFile(server), payloadBytes(L"ETDED_A"));
    ::DeleteFileW(client.c_str());
    ::DeleteFileW(server.c_str());
}

TEST_F(InstallTest, FolderThatNoLongerExistsFailsOnTheClient)
{
    GameFolder = game / L"désinstallé";
    EXPECT_EQ(failureOf([&] { installVersion(true, GameFolder, prompts); }).rfind(
                  L"Impossible de créer le fichier \"" + GameFolder + L"\\ET.exe\". ", 0),
              0u);
    EXPECT_TRUE(prompts.messages.empty());
}

// The names a switch gives the system to rename to and to link, and whether
// hard links are refused (the copies of the file systems that have none).
std::vector<std::wstring> namesGiven;
bool linksRefused = false;
BOOL WINAPI recordRename(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info, DWORD size)
{
    if (kind == FileRenameInfo) {
        const auto* rename = static_cast<const FILE_RENAME_INFO*>(info);
        namesGiven.emplace_back(rename->FileName, rename->FileNameLength / sizeof(wchar_t));
    }
    return ::SetFileInformationByHandle(file, kind, info, size);
}
BOOL WINAPI recordLink(LPCWSTR link, LPCWSTR existing, LPSECURITY_ATTRIBUTES security)
{
    namesGiven.emplace_back(link);
    namesGiven.emplace_back(existing);
    if (!linksRefused)
        return ::CreateHardLinkW(link, existing, security);
    ::SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

// A folder the player could choose (its ET.exe within MAX_PATH) whose
// temporary files and backups pass 260 characters: Windows 7, and later
// ones without a long-path-aware manifest, refuse such a name unless it is
// spelled "\\?\..." (Wine takes either, so the names the switch gives are
// looked at). Every file is named that way, whichever the switch makes;
// the player reads the folder as they know it.
TEST_F(InstallTest, FolderNearMaxPathIsSwitchedThroughLongNames)
{
    constexpr size_t kLength = MAX_PATH - 22;  // ETDED.exe within MAX_PATH
    std::wstring folder = game.path();
    const auto descend = [&](size_t length) {
        folder += L"\\" + std::wstring(length, L'd');
        return ::CreateDirectoryW((L"\\\\?\\" + folder).c_str(), nullptr);
    };
    while (kLength - folder.size() > 50)
        ASSERT_TRUE(descend(40));
    ASSERT_TRUE(descend(kLength - folder.size() - 1));
    ASSERT_EQ(folder.size(), kLength);
    ASSERT_GT((folder + L"\\ETDED.exe.kestrune-1-0.tmp").size(), size_t{MAX_PATH});
    const std::vector<std::byte> clientB = payloadBytes(L"ET_B"), serverB = payloadBytes(L"ETDED_B");
    struct Case {
        const char* what;
        std::vector<std::byte> client;
        std::vector<std::byte> server;
        bool linksRefused;
        bool readOnly;
        Files after;
    };
    const Case cases[] = {
        {"the other version", payloadBytes(L"ET_A"), payloadBytes(L"ETDED_A"), false, false,
         {{L"ET.exe", clientB}, {L"ETDED.exe", serverB}}},
        {"unknown files, kept by hard links", oldClient, oldServer, false, false,
         {{L"ET.exe", clientB}, {L"ETDED.exe", serverB}, {L"ET.exe.bak", oldClient},
          {L"ETDED.exe.bak", oldServer}}},
        {"unknown files, kept by copies", oldClient, oldServer, true, false,
         {{L"ET.exe", clientB}, {L"ETDED.exe", serverB}, {L"ET.exe.bak", oldClient},
          {L"ETDED.exe.bak", oldServer}}},
        {"a read-only client", oldClient, oldServer, false, true, {}},
    };
    struct Recorded {
        Recorded()
        {
            seams::setFileInformation = recordRename;
            seams::createHardLink = recordLink;
        }
        ~Recorded()
        {
            seams::setFileInformation = ::SetFileInformationByHandle;
            seams::createHardLink = ::CreateHardLinkW;
        }
    } const recorded;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::wstring& name : entriesOf(folder))
            ASSERT_TRUE(::DeleteFileW((L"\\\\?\\" + folder + L"\\" + name).c_str()));
        writeFile(folder + L"\\ET.exe", c.client);
        writeFile(folder + L"\\ETDED.exe", c.server);
        if (c.readOnly) {
            ASSERT_TRUE(::SetFileAttributesW((folder + L"\\ET.exe").c_str(), FILE_ATTRIBUTE_READONLY));
        }
        namesGiven.clear();
        linksRefused = c.linksRefused;
        const std::wstring failure = failureOf([&] {
            SwitchWaits plain;
            switchVersion(false, folder, plain);
        });
        ::SetFileAttributesW((folder + L"\\ET.exe").c_str(), FILE_ATTRIBUTE_NORMAL);
        if (c.readOnly) {
            EXPECT_EQ(failure, texts::cannotCreateFile(folder + L"\\ET.exe",
                                                       systemErrorText(ERROR_ACCESS_DENIED)));
            EXPECT_EQ(entriesOf(folder), (std::vector<std::wstring>{L"ET.exe", L"ETDED.exe"}));
            continue;
        }
        EXPECT_EQ(failure, L"(no failure)");
        Files contents;
        for (const std::wstring& name : entriesOf(folder))
            contents[name] = readFile(folder + L"\\" + name);
        EXPECT_EQ(contents, c.after);
        EXPECT_GE(namesGiven.size(), c.after.size());
        for (const std::wstring& name : namesGiven)
            EXPECT_EQ(name.rfind(L"\\\\?\\" + folder + L"\\", 0), 0u) << narrow(name);
    }
}

#ifdef KESTRUNE_STANDIN_PAYLOADS
// The stand-ins are real programs: once installed they still run and say
// which release landed where.
TEST_F(InstallTest, InstalledStandInsRunAndNameTheirRelease)
{
    const std::pair<bool, std::pair<const char*, const char*>> cases[] = {
        {true, {"ET 2.60 client (stand-in)", "ET 2.60 dedicated server (stand-in)"}},
        {false, {"ET 2.60b client (stand-in)", "ET 2.60b dedicated server (stand-in)"}},
    };
    for (const auto& [isVersionA, expected] : cases) {
        installVersion(isVersionA, GameFolder, prompts);
        const RunResult client = runAndCapture(L"\"" + game / L"ET.exe" + L"\"");
        const RunResult server = runAndCapture(L"\"" + game / L"ETDED.exe" + L"\"");
        EXPECT_EQ(client.exitCode, 0u);
        EXPECT_EQ(client.output, std::string(expected.first) + "\r\n");
        EXPECT_EQ(server.exitCode, 0u);
        EXPECT_EQ(server.output, std::string(expected.second) + "\r\n");
    }
}
#endif

// Between the two renames another program takes the server (the put-back
// then goes through) or the server and the new client (it cannot): the
// folder ends as it was, or as the text says, with the exit code a script
// acts on. The server's rename is tried once, and nothing waits between the
// two renames: only the client's put-back may. Until its rename the server's
// new file, written before the client's, is shared with no other program.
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
        // The server's backup was made before the renames, and the program
        // that took the server keeps it from being deleted: the text names
        // it. It is the server itself under a second name (a hard link: no
        // byte, no room lost), the backup the next switch keeps anyway.
        if (c.unknownServer)
            text += L".\r\rAncien fichier conservé : ETDED.exe.bak";
        EXPECT_EQ(boxes.errors, std::vector<std::wstring>{text});
        if (c.unknownServer) {
            EXPECT_EQ(identityOf(game / L"ETDED.exe.bak"), identityOf(game / L"ETDED.exe"));
            ::DeleteFileW((game / L"ETDED.exe.bak").c_str());
        }
        EXPECT_EQ(game.contents(), expected);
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

// An installation ended by force at any moment (a crash, the task manager)
// leaves each executable whole, old or new, and never loses a file the
// program does not carry.
double seconds()
{
    LARGE_INTEGER frequency, counter;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// install_runner, its standard output read as it comes.
class Runner {
public:
    Runner(const std::wstring& folder, const wchar_t* arguments)
    {
        Pipe output = makePipe(false);
        process_ = startProcess(L"\"" + moduleDir() + L"\\install_runner.exe\" \"" + folder +
                                    L"\" " + arguments,
                                nullptr, output.write.get());
        output_ = std::move(output.read);
    }
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;
    ~Runner()
    {
        if (::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
            ::TerminateProcess(process_.get(), 3);
            ::WaitForSingleObject(process_.get(), bounds::kStepMs);
        }
    }

    // The next line of output, without its line break; "" once the runner
    // has ended, or past the step bound. Polled, so that the caller learns of
    // "go" as soon as it is written.
    std::string readLine()
    {
        const ULONGLONG deadline = ::GetTickCount64() + bounds::kStepMs;
        std::string line;
        while (::GetTickCount64() < deadline) {
            DWORD available = 0;
            if (!::PeekNamedPipe(output_.get(), nullptr, 0, nullptr, &available, nullptr))
                return line;  // the runner has ended
            if (available == 0) {
                ::Sleep(0);
                continue;
            }
            char byte;
            DWORD read = 0;
            if (!::ReadFile(output_.get(), &byte, 1, &read, nullptr) || read == 0)
                return line;
            if (byte == '\n')
                return line;
            line += byte;
        }
        return line;
    }

    // Waits until the clock reads `until`, or less if the runner ends first.
    // The long part sleeps on the process, leaving the processor to it on a
    // loaded machine; the last two milliseconds are spun, for the precision
    // that the few milliseconds of a run on a quiet machine need.
    void waitUntil(double until)
    {
        const double left = until - seconds();
        if (left > 0.002 &&
            ::WaitForSingleObject(process_.get(), static_cast<DWORD>((left - 0.002) * 1000)) ==
                WAIT_OBJECT_0)
            return;
        while (seconds() < until)
            ;
    }

    // Ends the runner by force; false when it had already ended by itself.
    bool kill()
    {
        const bool running = ::TerminateProcess(process_.get(), 9) != 0;
        return running && exitCode() == 9;
    }

    DWORD exitCode()
    {
        if (::WaitForSingleObject(process_.get(), bounds::kStepMs) != WAIT_OBJECT_0)
            throw std::runtime_error("install_runner did not end");
        DWORD code = 0;
        ::GetExitCodeProcess(process_.get(), &code);
        return code;
    }

private:
    unique_handle process_;
    unique_handle output_;
};

// The seconds from "go" to "done" of a runner that ended by itself, or
// nothing when it printed something else.
std::optional<double> reportedDuration(Runner& runner)
{
    const std::string done = runner.readLine();
    if (done.rfind("done ", 0) != 0)
        return std::nullopt;
    return std::stod(done.substr(5)) / 1e6;
}

// How long a whole installation takes on this machine now: the median of the
// last few runs seen to the end. A loaded machine stretches it, a quieter one
// shrinks it, and the delays of the kills follow.
class RecentDurations {
public:
    void add(double seconds)
    {
        recent_.push_back(seconds);
        if (recent_.size() > 5)
            recent_.pop_front();
    }
    double typical() const
    {
        std::vector<double> sorted(recent_.begin(), recent_.end());
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }

private:
    std::deque<double> recent_;
};

bool startsWith(const std::wstring& name, const std::wstring& prefix)
{
    return name.size() >= prefix.size() && name.compare(0, prefix.size(), prefix) == 0;
}

struct Scenario {
    const char* what;
    std::vector<std::byte> oldClient, oldServer, newClient, newServer;
    bool unknown;  // backups in play
    const wchar_t* arguments;
};

// What is wrong in the folder after a kill: each executable whole, old or
// new; every backup the old bytes of its file; an unknown file replaced only
// with its backup there.
std::vector<std::string> wrongAfterKill(const ScratchDir& game, const Scenario& s)
{
    std::vector<std::string> wrong;
    const Files files = game.contents();
    const struct {
        const wchar_t* name;
        const std::vector<std::byte>& old;
        const std::vector<std::byte>& replacement;
    } kinds[] = {{L"ET.exe", s.oldClient, s.newClient}, {L"ETDED.exe", s.oldServer, s.newServer}};
    for (const auto& kind : kinds) {
        const auto found = files.find(kind.name);
        if (found == files.end()) {
            wrong.push_back(narrow(kind.name) + " missing");
            continue;
        }
        if (found->second != kind.old && found->second != kind.replacement)
            wrong.push_back(narrow(kind.name) + " neither old nor new");
        bool oldKept = false;
        for (const auto& [name, bytes] : files) {
            if (!startsWith(name, std::wstring(kind.name) + L".bak"))
                continue;
            if (!s.unknown || bytes != kind.old)
                wrong.push_back(narrow(name) + " is not the old file");
            oldKept = true;
        }
        if (s.unknown && found->second == kind.replacement && !oldKept)
            wrong.push_back(narrow(kind.name) + " replaced without a backup");
    }
    // The killed run's handle on it was closed by the system, and deleted it.
    if (files.count(kFolderLockName))
        wrong.push_back("the folder's lock left behind");
    return wrong;
}

// After a run to the end: the new files, each unknown one kept once, nothing else.
Files expectedAfterRun(const Scenario& s)
{
    Files files{{L"ET.exe", s.newClient}, {L"ETDED.exe", s.newServer}};
    if (s.unknown) {
        files[L"ET.exe.bak"] = s.oldClient;
        files[L"ETDED.exe.bak"] = s.oldServer;
    }
    return files;
}

void reset(const ScratchDir& game, const Scenario& s)
{
    for (const std::wstring& name : game.entries())
        if (!::DeleteFileW((game / name).c_str()))
            throw std::runtime_error("cannot clean " + narrow(name));
    writeFile(game / L"ET.exe", s.oldClient);
    writeFile(game / L"ETDED.exe", s.oldServer);
}

std::string folderNames(const ScratchDir& game)
{
    std::string names;
    for (const std::wstring& name : game.entries())
        names += narrow(name) + " ";
    return names;
}

TEST(KillTest, EndedAtAnyMomentLeavesOldOrNewFilesAndTheBackups)
{
    ScratchDir game{L"kestrune-kill"};
    const std::vector<std::byte> unknownClient = filler(900000, 0x5A);
    const std::vector<std::byte> unknownServer = filler(400000, 0x5B);
    const Scenario scenarios[] = {
        {"version A to B", payloadBytes(L"ET_A"), payloadBytes(L"ETDED_A"), payloadBytes(L"ET_B"),
         payloadBytes(L"ETDED_B"), false, L"b"},
        // The two renames follow each other at once: only a switch held
        // between them leaves a kill room to land there.
        {"unknown files to A, hard links, held between the renames", unknownClient,
         unknownServer, payloadBytes(L"ET_A"), payloadBytes(L"ETDED_A"), true, L"a held"},
        {"unknown files to B, copies", unknownClient, unknownServer, payloadBytes(L"ET_B"),
         payloadBytes(L"ETDED_B"), true, L"b copy"},
    };
    // Each scenario ends on its count of kills, however many runs end first.
    constexpr int kKillsPerScenario = 34;
    // Delays go from 0 to a bit past the typical run, in this many steps.
    constexpr int kSteps = 34;
    // Every few tries, a run left to its end keeps the typical duration up
    // to date even while every run is killed.
    constexpr int kTimedEvery = 8;
    int kills = 0, endedFirst = 0, wrongFiles = 0, wrongAfterRerun = 0;
    int untouched = 0, clientOnly = 0, both = 0;
    bool outOfTime = false;
    const double started = seconds();

    // One run to its end from the old files: its duration, and the folder it
    // leaves checked.
    auto runToTheEnd = [&](const Scenario& s) -> std::optional<double> {
        reset(game, s);
        Runner runner(game.path(), s.arguments);
        EXPECT_EQ(runner.readLine(), "go");
        const std::optional<double> duration = reportedDuration(runner);
        EXPECT_TRUE(duration) << "the runner did not report its end";
        EXPECT_EQ(runner.exitCode(), 0u);
        EXPECT_EQ(game.contents(), expectedAfterRun(s));
        return duration;
    };

    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.what);
        RecentDurations durations;
        for (int i = 0; i < 3; ++i)
            if (const std::optional<double> duration = runToTheEnd(s))
                durations.add(*duration);
        if (::testing::Test::HasFailure())
            return;
        const double firstTypical = durations.typical();
        double longestTypical = firstTypical;

        int scenarioKills = 0, scenarioClientOnly = 0, step = 0;
        for (int attempt = 1; scenarioKills < kKillsPerScenario; ++attempt) {
            if (seconds() - started > bounds::kKillTestSeconds) {
                outOfTime = true;
                break;
            }
            if (attempt % kTimedEvery == 0) {
                if (const std::optional<double> duration = runToTheEnd(s))
                    durations.add(*duration);
                continue;
            }
            const double delay =
                1.15 * durations.typical() * (step++ % kSteps) / (kSteps - 1);
            reset(game, s);
            {
                Runner runner(game.path(), s.arguments);
                ASSERT_EQ(runner.readLine(), "go");
                runner.waitUntil(seconds() + delay);
                if (runner.kill()) {
                    ++kills;
                    ++scenarioKills;
                } else {
                    // Ended first: a run that short lowers the delays to come.
                    ++endedFirst;
                    EXPECT_EQ(runner.exitCode(), 0u);
                    if (const std::optional<double> duration = reportedDuration(runner))
                        durations.add(*duration);
                }
            }
            longestTypical = std::max(longestTypical, durations.typical());
            const std::vector<std::string> wrong = wrongAfterKill(game, s);
            wrongFiles += static_cast<int>(wrong.size());
            for (const std::string& what : wrong)
                ADD_FAILURE() << "after a kill " << delay * 1000 << " ms in: " << what;
            const Files files = game.contents();
            if (files.at(L"ET.exe") == s.oldClient)
                ++untouched;
            else if (files.at(L"ETDED.exe") == s.oldServer) {
                ++clientOnly;
                ++scenarioClientOnly;
            } else
                ++both;

            // The next run finishes the work and cleans up after the killed one.
            Runner rerun(game.path(), s.arguments);
            EXPECT_EQ(rerun.exitCode(), 0u);
            if (game.contents() != expectedAfterRun(s)) {
                ++wrongAfterRerun;
                ADD_FAILURE() << "after the run that followed a kill " << delay * 1000
                              << " ms in, the folder holds: " << folderNames(game);
            }
        }
        std::printf("%s: %d kills (client replaced, server not yet: %d); one installation took "
                    "%.1f ms at first, up to %.1f ms later, %.1f ms at the end\n",
                    s.what, scenarioKills, scenarioClientOnly, firstTypical * 1000,
                    longestTypical * 1000, durations.typical() * 1000);
        if (outOfTime)
            break;
    }
    const double elapsed = seconds() - started;
    std::printf("kills: %d (folder untouched %d, client replaced %d, both replaced %d), "
                "ended before the kill: %d, wrong files: %d, wrong folders after the next run: "
                "%d, %.1f s\n",
                kills, untouched, clientOnly, both, endedFirst, wrongFiles, wrongAfterRerun,
                elapsed);
    ::testing::Test::RecordProperty("kills", kills);
    ::testing::Test::RecordProperty("wrong_files", wrongFiles);
    EXPECT_FALSE(outOfTime) << "gave up after " << static_cast<int>(elapsed) << " s with "
                            << kills << " kills of the 100 needed: this machine is too slow "
                               "for the test's wall-time bound of "
                            << bounds::kKillTestSeconds
                            << " s (its CTest timeout, KESTRUNE_KILL_TEST_TIMEOUT, less 600 s)";
    EXPECT_GE(kills, 100);
    EXPECT_EQ(wrongFiles, 0);
    EXPECT_EQ(wrongAfterRerun, 0);
    // The kills must land all along the installation: before it has
    // replaced anything, and between the client and the server (in the
    // held scenario).
    EXPECT_GT(untouched, 0);
    EXPECT_GT(clientOnly, 0);
}

}  // namespace
}  // namespace kestrune::test
