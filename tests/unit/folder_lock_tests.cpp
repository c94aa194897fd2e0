// One switch at a time per game folder: every spelling of a folder, and
// every way to it, meets one lock, the file the folder holds; another switch
// of the folder is waited for, one that outlasts the wait makes this one
// fail with its own text and nothing written; a lock that nobody holds (a
// power cut's) is taken over and goes; a folder that holds the version
// takes no lock at all; and two switches, one through a link and one
// through the folder, run one after the other.
#include "error.h"
#include "files/open_folder.h"
#include "support.h"
#include "switch/folder_lock.h"
#include "switch/install.h"
#include "switch/switch_waits.h"
#include "texts.h"
#include "unique.h"
#include "unit/switch_fixture.h"
#include "wait_bounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kestrune::test {
namespace {

// Whether the folder's lock file is there: held by a switch, or left.
bool lockFileIn(const ScratchDir& folder)
{
    return ::GetFileAttributesW((folder / kFolderLockName).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The lock of the folder spelled so, taken on this thread with plain waits:
// the failure, if any.
Failure takingTheLockOf(const std::wstring& spelling)
{
    return failureAndKindOf([&] { const FolderLock lock(OpenFolder(spelling), spelling); });
}

// Every way to a local folder meets the same lock: Win32's prefixes, "/" for
// "\\", "." and "..", a trailing backslash, case, a short name, a link to it
// (a junction or a symbolic link on Windows), the drive's administrative
// share on this computer. Held through one, it is refused through every
// other, as another switch under way; let go, it leaves nothing in the
// folder. Another folder has its own.
TEST_F(InUseTest, OneLockForEverySpellingOfAFolder)
{
    seams::folderLockWaitMs = 0;
    const std::wstring path = game.path();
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
        path,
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
    const ScratchDir other(L"kestrune-other");
    {
        const FolderLock held(OpenFolder(path), path);
        for (const std::wstring& spelling : sameFolder) {
            const Failure failure = takingTheLockOf(spelling);
            EXPECT_TRUE(failure.inUse) << narrow(spelling) << ": " << narrow(failure.text);
            EXPECT_EQ(failure.text, texts::kOtherSwitchRunning) << narrow(spelling);
        }
        EXPECT_EQ(takingTheLockOf(other.path()).text, L"(no failure)");
    }
    for (const std::wstring& spelling : sameFolder)
        EXPECT_EQ(takingTheLockOf(spelling).text, L"(no failure)") << narrow(spelling);
    EXPECT_TRUE(game.entries().empty()) << "the lock leaves nothing in the folder";
    EXPECT_TRUE(other.entries().empty());
}

// Another switch of the same folder is waited for; one that does not end in
// time makes this one fail, saying so, with nothing written; a lock that
// another program held and left behind as it ended (as a run that lost its
// power leaves it) is taken over, and goes with the switch.
TEST_F(InUseTest, OneSwitchAtATimePerFolder)
{
    seams::folderLockWaitMs = 1000;
    enum class Holder { Switch, Program };
    // Held for less than the wait, the switch goes through.
    struct Case {
        const char* what;
        Holder holder;
        DWORD heldMs;
    };
    const Case cases[] = {
        {"a switch that ends in time", Holder::Switch, 300},
        {"a switch that outlasts the wait", Holder::Switch, 3000},
        {"a program that leaves its lock behind in time", Holder::Program, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startWith(payloadBytes(L"ET_A"), payloadBytes(L"ETDED_A"));
        const Files before = game.contents();
        std::optional<FolderLock> otherSwitch;
        std::optional<FileHolder> otherProgram;
        if (c.holder == Holder::Switch)
            otherSwitch.emplace(OpenFolder(game.path()), game.path());
        else
            otherProgram.emplace(game / kFolderLockName);
        std::thread other([&] {
            ::Sleep(c.heldMs);
            otherSwitch.reset();
            otherProgram.reset();
        });
        Listener listener;
        Failure failure;
        try {
            switchVersion(false, game.path(), listener.waits);
        } catch (const FileInUse& inUse) {
            failure = {inUse.message(), false, true};
        } catch (const Error& error) {
            failure.text = error.message();
        }
        other.join();
        ASSERT_FALSE(listener.heard.empty());
        EXPECT_EQ(listener.heard[0].kind, Awaited::Kind::OtherSwitch);
        EXPECT_EQ(listener.heard.back().kind, Awaited::Kind::Nothing);
        if (c.heldMs < seams::folderLockWaitMs) {
            EXPECT_EQ(failure.text, L"(no failure)");
            expectVersionB();
            EXPECT_EQ(game.entries(), (std::vector<std::wstring>{L"ET.exe", L"ETDED.exe"}))
                << "the lock goes with the switch";
        } else {
            EXPECT_TRUE(failure.inUse) << narrow(failure.text);
            EXPECT_EQ(failure.text, texts::kOtherSwitchRunning);
            EXPECT_EQ(game.contents(), before);
        }
    }
}

// A folder that holds the version already takes no lock: it does not wait
// for a switch under way, nor writes anything; a lock that nobody holds is
// removed there as a leftover, one that a switch holds is left to it.
TEST_F(InUseTest, FolderThatHoldsTheVersionTakesNoLock)
{
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "a switch under way" : "a lock left by a power cut");
        startWith(payloadBytes(L"ET_B"), payloadBytes(L"ETDED_B"));
        const FILETIME client = lastWriteTime(game / L"ET.exe");
        std::optional<FolderLock> otherSwitch;
        if (held)
            otherSwitch.emplace(OpenFolder(game.path()), game.path());
        else
            writeFile(game / kFolderLockName, {});
        Listener listener;
        EXPECT_EQ(switchVersion(false, game.path(), listener.waits), texts::kInstalledB);
        EXPECT_TRUE(listener.heard.empty()) << "it waited";
        EXPECT_EQ(lockFileIn(game), held);
        otherSwitch.reset();
        expectVersionB();
        EXPECT_TRUE(lastWriteTime(game / L"ET.exe") == client);
        EXPECT_EQ(game.entries(), (std::vector<std::wstring>{L"ET.exe", L"ETDED.exe"}));
    }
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
        EXPECT_FALSE(lockFileIn(game));
    }
}

}  // namespace
}  // namespace kestrune::test
