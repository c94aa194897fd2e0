// One switch at a time per game folder: every spelling of a folder, and
// every way to it, names one lock; another switch of the folder is waited
// for, one that outlasts the wait makes this one "in use" with nothing
// written, one killed half-way leaves the lock free, one that ends as we
// open its lock leaves it ours; and two switches, one through a link and one
// through the folder, run one after the other.
#include "error.h"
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

// Another switch's lock refuses our make: we may only wait on it. Should
// that switch end, and its lock vanish, before our open, the lock is free:
// made again and taken, never a failure ("File not found").
std::optional<FolderLock>* lockOfTheOtherSwitch = nullptr;
TEST_F(InUseTest, LockThatVanishesBeforeItsOpenIsMadeAgain)
{
    startWith(payloadBytes(L"ET_A"), payloadBytes(L"ETDED_A"));
    const OpenFolder opened(game.path());
    std::optional<FolderLock> other(std::in_place, opened, game / L"ET.exe");
    lockOfTheOtherSwitch = &other;
    seams::afterLockMakeRefused = [] { lockOfTheOtherSwitch->reset(); };
    const Failure failure = install(false);
    seams::afterLockMakeRefused = [] {};
    EXPECT_FALSE(other) << "the other switch's lock refused the make";
    EXPECT_EQ(failure.text, L"(no failure)");
    expectVersionB();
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

}  // namespace
}  // namespace kestrune::test
