// A file of the pair that another program has, or that refuses to be
// written: a hold that ends is waited for, at the look and with real
// pauses; a running program (at once), a hold that lasts (after about 5 s
// of pauses) or a read-only file fails the switch as in use or read-only,
// never as a want of rights, with nothing written.
#include "error.h"
#include "support.h"
#include "switch/install.h"
#include "switch/refused_file.h"
#include "texts.h"
#include "unit/switch_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kestrune::test {
namespace {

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

// Who keeps a file of the pair from being replaced, as a player meets it.
enum class Hold { RunningProgram, OpenHandle, ReadOnly };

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

// A folder that lets files be made in it and not removed (a list of rights
// that allows creating files and not deleting them): the rename over the
// client is refused with nothing holding it, so it is not waited for and is
// no file in use, but a want of rights. What the switch made there and
// could not remove is named after the failure, every file of it: the
// backups as kept, the temporary files as left; the folder's hidden lock
// stays too, unnamed, and is the next switch's lock. Once the folder lets go,
// the next switch removes the temporary files and keeps those backups,
// second names of the player's files, as its own.
TEST_F(InUseTest, FolderThatKeepsWhatIsMadeInItIsNoFileInUse)
{
    startWith(oldClient, oldServer);
    const CountedPauses pauses;
    Failure failure;
    std::vector<std::wstring> entries;
    {
        const AppendOnlyFolder appendOnly(game.path());
        if (!appendOnly.keepsFiles())
            GTEST_SKIP() << AppendOnlyFolder::kNeeds;
        failure = install(false);
        entries = game.entries();
    }
    const std::wstring temporary = L".kestrune-" + std::to_wstring(::GetCurrentProcessId()) + L"-0.tmp";
    EXPECT_TRUE(failure.accessDenied) << narrow(failure.text);
    EXPECT_FALSE(failure.inUse);
    EXPECT_EQ(CountedPauses::count, 0) << "nothing holds the file: nothing to wait for";
    EXPECT_EQ(failure.text,
              withFullStop(texts::cannotCreateFile(game / L"ET.exe",
                                                   systemErrorText(ERROR_ACCESS_DENIED))) +
                  L"\r\rAnciens fichiers conservés : ET.exe.bak, ETDED.exe.bak\r\r"
                  L"Fichiers temporaires laissés : ET.exe" + temporary + L", ETDED.exe" + temporary);
    EXPECT_EQ(entries, (std::vector<std::wstring>{L"ET.exe", L"ET.exe.bak", L"ET.exe" + temporary,
                                                  L"ETDED.exe", L"ETDED.exe.bak",
                                                  L"ETDED.exe" + temporary, kFolderLockName}));
    EXPECT_EQ(readFile(game / L"ET.exe"), oldClient);
    EXPECT_EQ(readFile(game / L"ET.exe.bak"), oldClient);
    EXPECT_EQ(readFile(game / L"ETDED.exe"), oldServer);
    EXPECT_EQ(readFile(game / L"ETDED.exe.bak"), oldServer);

    prompts.messages.clear();
    EXPECT_EQ(install(false).text, L"(no failure)");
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

}  // namespace
}  // namespace kestrune::test
