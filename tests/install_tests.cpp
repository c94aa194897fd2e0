/*
 * Runs installVersion against a scratch folder and checks the bytes on disk, the messages and the
 * number of file dialogs. The fixture points the global GameFolder at that folder and puts in two
 * executables unknown to the program; FakePrompts stands in for the user. Some tests then change
 * GameFolder or hold a file open before the call. Failures are compared by the start of their
 * text, since what follows it is not checked.
 */
#include "error.h"
#include "fake_prompts.h"
#include "game_folder.h"
#include "install.h"
#include "payload.h"
#include "support.h"
#include "texts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace kestrune::test {
namespace {

class InstallTest : public ::testing::Test {
protected:
    // Both old files differ in size and filling, so a client and server swapped by mistake cannot
    // compare equal.
    ScratchDir game{L"kestrune-game"};
    FakePrompts prompts;
    const std::vector<std::byte> oldClient = filler(10000, 0xC1);
    const std::vector<std::byte> oldServer = filler(20000, 0x5E);

    // GameFolder is a global that outlives each test, as do the settings, so both are reset before
    // and after; otherwise one test's folder would carry into the next.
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
    // The order of the rows matters, because each round starts from the files the previous one
    // left: unknown to A, A to B, B over B, then B back to A.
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
        EXPECT_TRUE(installVersion(c.isVersionA, prompts));
        // Comparing the whole folder also catches leftovers: a temporary file or a second backup
        // would be an extra entry. The backups must still hold the first files after the fourth
        // round.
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
    // The first round cancels, so the folder stays empty; the second picks ET.exe, so its folder
    // is remembered, yet the executables stay as they were until another call.
    for (const wchar_t* expectedFolder : {L"", game.path().c_str()}) {
        prompts.messages.clear();
        installVersion(false, prompts);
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
        // The inner block ends the hold before the files are read back.
        FileHolder game_running(game / L"ET.exe");
        const std::wstring failure = failureOf([&] { installVersion(true, prompts); });
        // rfind with position 0 can only match at the start, so a result of 0 means the text
        // begins with this prefix.
        EXPECT_EQ(failure.rfind(L"Impossible de créer le fichier \"" + game / L"ET.exe" + L"\". ", 0), 0u)
            << narrow(failure);
    }
    EXPECT_EQ(readFile(game / L"ET.exe"), oldClient);
    EXPECT_EQ(readFile(game / L"ETDED.exe"), oldServer);
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(InstallTest, RunningServerLeavesTheNewClientAndTheOldServer)
{
    {
        // Only the server is held: the client is replaced first, so the failure comes with the
        // pair already mixed.
        FileHolder server_running(game / L"ETDED.exe");
        const std::wstring failure = failureOf([&] { installVersion(false, prompts); });
        EXPECT_EQ(failure.rfind(L"Impossible de créer le fichier \"" + game / L"ETDED.exe" + L"\". ", 0), 0u)
            << narrow(failure);
    }
    // The unknown client was kept before it was replaced; the held server
    // failed before anything was made for it.
    EXPECT_EQ(game.contents(), (std::map<std::wstring, std::vector<std::byte>>{
                                   {L"ET.exe", payloadBytes(L"ET_B")},
                                   {L"ET.exe.bak", oldClient},
                                   {L"ETDED.exe", oldServer},
                               }));
    EXPECT_TRUE(prompts.messages.empty());
}

// Needs a drive of its own: scripts/test.sh links an empty folder as one and
// names it in KESTRUNE_ROOT_DRIVE.
TEST_F(InstallTest, DriveRootFolderIsJoinedWithItsBackslash)
{
    const char* drive = std::getenv("KESTRUNE_ROOT_DRIVE");
    if (!drive || !*drive)
        GTEST_SKIP() << "KESTRUNE_ROOT_DRIVE is not set";
    // For a drive given as "X:", the path becomes "X:\ET.exe" and its folder "X:\", three
    // characters long.
    GameFolder = ExtractFileDir(std::wstring(drive, drive + std::strlen(drive)) + L"\\ET.exe");
    ASSERT_EQ(GameFolder.size(), 3u) << "a root keeps its backslash";
    // No separator is added here, since the root already ends with one.
    const std::wstring client = GameFolder + L"ET.exe";
    const std::wstring server = GameFolder + L"ETDED.exe";

    installVersion(true, prompts);
    // A failed EXPECT lets the test go on, so the deletions below still empty the drive for the
    // next run.
    EXPECT_EQ(readFile(client), payloadBytes(L"ET_A"));
    EXPECT_EQ(readFile(server), payloadBytes(L"ETDED_A"));
    ::DeleteFileW(client.c_str());
    ::DeleteFileW(server.c_str());
}

TEST_F(InstallTest, FolderThatNoLongerExistsFailsOnTheClient)
{
    // This subfolder is never created, so the first file to be written, the client, is the one
    // named in the failure.
    GameFolder = game / L"désinstallé";
    EXPECT_EQ(failureOf([&] { installVersion(true, prompts); }).rfind(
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
        installVersion(isVersionA, prompts);
        // The quotes keep a folder path with spaces together as one program name.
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
