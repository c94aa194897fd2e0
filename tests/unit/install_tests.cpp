#include "error.h"
#include "files/path.h"
#include "folder/game_folder.h"
#include "support.h"
#include "switch/backup.h"
#include "switch/install.h"
#include "switch/refused_file.h"
#include "switch/temporary_file.h"
#include "texts.h"
#include "unique.h"
#include "unit/fake_prompts.h"
#include "versions/payload.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <utility>

namespace kestrune::test {
namespace {

class InstallTest : public ::testing::Test {
protected:
    ScratchDir game{L"kestrune-game"};
    FakePrompts prompts;
    const std::vector<std::byte> oldClient = filler(10000, 0xC1);
    const std::vector<std::byte> oldServer = filler(20000, 0x5E);

    void SetUp() override
    {
        deleteSettings();
        GameFolder = game.path();
        writeFile(game / L"ET.exe", oldClient);
        writeFile(game / L"ETDED.exe", oldServer);
    }
    void TearDown() override
    {
        deleteSettings();
        GameFolder.clear();
    }
};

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

TEST_F(InstallTest, WithoutAFolderAsksForOneAndInstallsNothing)
{
    GameFolder.clear();
    // Cancelled, then confirmed: neither installs anything.
    prompts.answers = {std::nullopt, game / L"ET.exe"};
    for (const wchar_t* expectedFolder : {L"", game.path().c_str()}) {
        prompts.messages.clear();
        firstStartThenInstall(false, prompts);
        EXPECT_EQ(prompts.messages,
                  (std::vector<std::wstring>{texts::kNotConfigured, texts::kChooseGameExe}));
        EXPECT_EQ(GameFolder, expectedFolder);
        EXPECT_EQ(readFile(game / L"ET.exe"), oldClient);
        EXPECT_EQ(readFile(game / L"ETDED.exe"), oldServer);
    }
    EXPECT_EQ(prompts.dialogs, 2);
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

using Files = std::map<std::wstring, std::vector<std::byte>>;

// Who keeps a file of the pair from being replaced, as a player meets it.
enum class Hold { RunningProgram, OpenHandle, ReadOnly };

Failure failureOfInstalling(bool isVersionA, FakePrompts& prompts)
{
    return failureAndKindOf([&] { installVersion(isVersionA, GameFolder, prompts); });
}

// Both files are looked at before either is written: whichever of them
// cannot be replaced, the switch fails with the folder as it was (no new
// client, no backup), and the failure says the file is in use (a running
// program at once, a hold once about 5 s of pauses are over) or read-only,
// never that the folder wants an administrator.
TEST_F(InstallTest, FileThatCannotBeReplacedFailsTheSwitchWithNothingWritten)
{
    struct Case {
        const char* what;
        const wchar_t* file;
        Hold hold;
        DWORD systemError;
    };
    const Case cases[] = {
        {"local server running", L"ETDED.exe", Hold::RunningProgram, ERROR_SHARING_VIOLATION},
        {"game running", L"ET.exe", Hold::RunningProgram, ERROR_SHARING_VIOLATION},
        {"server held open", L"ETDED.exe", Hold::OpenHandle, ERROR_SHARING_VIOLATION},
        {"client held open", L"ET.exe", Hold::OpenHandle, ERROR_SHARING_VIOLATION},
        {"server read-only", L"ETDED.exe", Hold::ReadOnly, ERROR_ACCESS_DENIED},
    };
    // A hold that never ends: its pauses are counted, not slept.
    const CountedPauses pauses;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::wstring& name : game.entries())
            ASSERT_TRUE(::DeleteFileW((game / name).c_str()));
        // Neither file is one the program carries: a switch that went
        // through would keep both as backups.
        writeFile(game / L"ET.exe", oldClient);
        writeFile(game / L"ETDED.exe", oldServer);
        if (c.hold == Hold::RunningProgram)
            writeFile(game / c.file, programBytes());
        const Files before = game.contents();
        Failure failure;
        {
            std::optional<RunningImage> running;
            std::optional<FileHolder> holder;
            switch (c.hold) {
            case Hold::RunningProgram:
                running.emplace(game / c.file);
                break;
            case Hold::OpenHandle:
                holder.emplace(game / c.file);
                break;
            case Hold::ReadOnly:
                ASSERT_TRUE(::SetFileAttributesW((game / c.file).c_str(), FILE_ATTRIBUTE_READONLY));
                break;
            }
            CountedPauses::count = 0;
            CountedPauses::total = 0;
            failure = failureOfInstalling(false, prompts);
        }
        ::SetFileAttributesW((game / c.file).c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(failure.text, texts::cannotCreateFile(game / c.file, systemErrorText(c.systemError)));
        EXPECT_FALSE(failure.accessDenied) << "an administrator would meet the same refusal";
        EXPECT_EQ(failure.inUse, c.hold != Hold::ReadOnly);
        if (c.hold == Hold::OpenHandle) {
            EXPECT_GE(CountedPauses::total, 4500u) << "about 5 s of pauses before giving up";
            EXPECT_LE(CountedPauses::total, 6000u);
        } else {
            EXPECT_EQ(CountedPauses::count, 0) << "told at once, without the pauses";
        }
        EXPECT_EQ(game.contents(), before);
        EXPECT_TRUE(prompts.messages.empty());
    }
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

// A share that makes a hard link and loses the answer: the link is there, and
// reported failed.
BOOL WINAPI linkThenReportFailure(LPCWSTR link, LPCWSTR existing, LPSECURITY_ATTRIBUTES security)
{
    if (!::CreateHardLinkW(link, existing, security))
        return FALSE;
    ::SetLastError(ERROR_UNEXP_NET_ERR);
    return FALSE;
}

// A hard link made but reported failed is the backup: no copy follows it,
// and the folder holds the pair and exactly the backups the message names.
TEST_F(InstallTest, HardLinkReportedFailedAfterItWasMadeIsTheBackup)
{
    seams::createHardLink = linkThenReportFailure;
    const Failure failure = failureOfInstalling(false, prompts);
    seams::createHardLink = ::CreateHardLinkW;

    EXPECT_EQ(failure.text, L"(no failure)");
    EXPECT_EQ(prompts.messages,
              std::vector<std::wstring>{std::wstring(texts::kInstalledB) +
                                        L"\r\rAnciens fichiers conservés : ET.exe.bak, ETDED.exe.bak"});
    EXPECT_EQ(game.contents(), (Files{{L"ET.exe", payloadBytes(L"ET_B")},
                                      {L"ET.exe.bak", oldClient},
                                      {L"ETDED.exe", payloadBytes(L"ETDED_B")},
                                      {L"ETDED.exe.bak", oldServer}}));
}

// A scanner, a preview or a sync agent holding a file for a moment does not
// fail the switch: the look tries again, and the hold ends at the first retry.
HANDLE briefHold = INVALID_HANDLE_VALUE;
int retries = 0;
void releaseTheHold(DWORD)
{
    ++retries;
    ::CloseHandle(std::exchange(briefHold, INVALID_HANDLE_VALUE));
}

TEST_F(InstallTest, FileHeldForAMomentIsWaitedFor)
{
    for (const wchar_t* file : {L"ET.exe", L"ETDED.exe"}) {
        SCOPED_TRACE(narrow(file));
        for (const std::wstring& name : game.entries())
            ASSERT_TRUE(::DeleteFileW((game / name).c_str()));
        writeFile(game / L"ET.exe", oldClient);
        writeFile(game / L"ETDED.exe", oldServer);
        retries = 0;
        briefHold = ::CreateFileW((game / file).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                                  nullptr);
        ASSERT_NE(briefHold, INVALID_HANDLE_VALUE);
        const seams::WaitBeforeRetryFunction pause =
            std::exchange(seams::waitBeforeRetry, releaseTheHold);
        const Failure failure = failureOfInstalling(true, prompts);
        seams::waitBeforeRetry = pause;
        if (briefHold != INVALID_HANDLE_VALUE)
            ::CloseHandle(std::exchange(briefHold, INVALID_HANDLE_VALUE));
        EXPECT_EQ(failure.text, L"(no failure)");
        EXPECT_EQ(retries, 1);
        EXPECT_EQ(readFile(game / L"ET.exe"), payloadBytes(L"ET_A"));
        EXPECT_EQ(readFile(game / L"ETDED.exe"), payloadBytes(L"ETDED_A"));
    }
}

// A file that already holds the chosen version is not written again (not
// even through a temporary file and a rename): its last write stays where it
// was, and a read-only one is no refusal. The other file is written as ever.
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

}  // namespace
}  // namespace kestrune::test
