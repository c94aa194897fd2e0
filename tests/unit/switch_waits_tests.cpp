// What a switch waits for, and its cancel: a cancel while it waits for a
// held file or another switch, before it starts, or between two steps of its
// preparation, leaves the folder as it was, the wait told and its end too;
// once the client is in place a cancel is not obeyed; a brief hold at the
// first change is waited for, or the switch cancelled in its pauses with
// nothing left beside the files. The session's end asked about holds back
// the first change until it is told, and asked during a try leaves nothing
// behind.
#include "error.h"
#include "support.h"
#include "switch/backup.h"
#include "switch/folder_lock.h"
#include "switch/install.h"
#include "switch/refused_file.h"
#include "switch/switch_waits.h"
#include "switch/temporary_file.h"
#include "texts.h"
#include "unique.h"
#include "unit/switch_fixture.h"
#include "wait_bounds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kestrune::test {
namespace {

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

// A cancel while the switch waits, or before it has changed anything, stops
// it with the folder as it was; the wait was told (which file, or another
// switch) and its end too.
TEST_F(InUseTest, CancelBeforeTheFirstChangeLeavesTheFolderAsItWas)
{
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
        std::optional<FolderLock> otherSwitch;
        if (c.otherSwitch)
            otherSwitch.emplace(OpenFolder(game.path()), game.path());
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
        otherSwitch.reset();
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

// A program that takes a file of the pair for a moment, after the looks, as
// its rename comes: it lets go in the first pause, or the player closes the
// window then, while the program still holds it. The pause is the seam's; the cancel goes through the switch's
// own waits.
const wchar_t* heldAtItsRename = L"";
HANDLE heldMoment = INVALID_HANDLE_VALUE;
bool cancelInThePause = false;
std::optional<bool> cancelAnswered;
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

// The preparation's steps for a pair of unknown files, each kept before it
// is replaced: after the looks, each temporary file written, the flushes,
// each backup. A cancel at any of them stops the switch there, with what it
// prepared removed. The switch's thread meanwhile meets no system box.
SwitchWaits* waitsOfTheSwitch = nullptr;
int stepsMade = 0;
int cancelAtStep = 0;
bool boxesOff = true;
TEST_F(InUseTest, CancelBetweenThePreparationStepsRemovesWhatWasPrepared)
{
    constexpr int kSteps = 6;
    seams::betweenPreparationSteps = [] {
        boxesOff = boxesOff && (::GetThreadErrorMode() & SEM_FAILCRITICALERRORS) != 0;
        if (++stepsMade == cancelAtStep)
            waitsOfTheSwitch->cancel();
    };
    for (cancelAtStep = 1; cancelAtStep <= kSteps + 1; ++cancelAtStep) {
        SCOPED_TRACE("cancelled at step " + std::to_string(cancelAtStep));
        startWith(oldClient, oldServer);
        const Files before = game.contents();
        Listener listener;
        waitsOfTheSwitch = &listener.waits;
        stepsMade = 0;
        const Outcome outcome = switchOnAThread(false, listener.waits, [] {});
        if (cancelAtStep > kSteps) {
            // Past the last step: none was missed.
            EXPECT_EQ(stepsMade, kSteps);
            EXPECT_FALSE(outcome.cancelled);
            expectVersionB();
            continue;
        }
        EXPECT_EQ(stepsMade, cancelAtStep) << "a step made after the cancel";
        EXPECT_TRUE(outcome.cancelled) << narrow(outcome.text);
        EXPECT_EQ(game.contents(), before) << "nothing written, nothing left beside";
    }
    seams::betweenPreparationSteps = [] {};
    EXPECT_TRUE(boxesOff) << "the switch's thread may show the system's disk box";
}

// Asked at the end of the preparation whether the session may end, the
// switch answers yes and makes no change until told: the session goes on,
// and so does the switch; it ends, and the switch is cancelled.
TEST_F(InUseTest, TheSessionsEndAskedHoldsBackTheFirstChangeUntilTold)
{
    struct Case {
        const char* what;
        bool ends;
    };
    const Case cases[] = {{"the session goes on", false}, {"the session ends", true}};
    // Set on the switch's thread, read on the test's: -1 until asked, then
    // the answer.
    static std::atomic<int> mayEnd;
    seams::betweenPreparationSteps = [] {
        if (++stepsMade == 6)
            mayEnd = waitsOfTheSwitch->holdFirstChange() ? 1 : 0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startWith(oldClient, oldServer);
        const Files before = game.contents();
        Listener listener;
        waitsOfTheSwitch = &listener.waits;
        stepsMade = 0;
        mayEnd = -1;
        const Outcome outcome = switchOnAThread(false, listener.waits, [&] {
            const DWORD started = ::GetTickCount();
            while (mayEnd < 0 && ::GetTickCount() - started < bounds::kStepMs)
                ::Sleep(10);
            // Held: nothing changes while the answer is awaited.
            ::Sleep(bounds::kNothingHappensMs);
            EXPECT_EQ(readFile(game / L"ET.exe"), oldClient) << "changed before it was told";
            if (c.ends)
                listener.waits.cancel();
            else
                listener.waits.goOn();
        });
        EXPECT_EQ(mayEnd.load(), 1);
        if (c.ends) {
            EXPECT_TRUE(outcome.cancelled) << narrow(outcome.text);
            EXPECT_EQ(game.contents(), before);
        } else {
            EXPECT_FALSE(outcome.cancelled);
            expectVersionB();
        }
    }
    seams::betweenPreparationSteps = [] {};
}

// Asked during a try at the first change, the switch cannot say nothing
// changes: it holds the session, and asks nothing of the switch. The try
// then refused with nothing changed, the switch goes on as it would have.
std::optional<bool> askedDuringTheTry;
BOOL WINAPI askedAtTheClientsRename(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info,
                                    DWORD size)
{
    if (kind == FileRenameInfo && !askedDuringTheTry && renameOnto(info, L"ET.exe")) {
        askedDuringTheTry = waitsOfTheSwitch->holdFirstChange();
        ::SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    return ::SetFileInformationByHandle(file, kind, info, size);
}
TEST_F(InUseTest, TheSessionsEndAskedDuringATryLeavesNoCancelBehind)
{
    startWith(payloadBytes(L"ET_A"), payloadBytes(L"ETDED_A"));
    Listener listener;
    waitsOfTheSwitch = &listener.waits;
    askedDuringTheTry.reset();
    seams::setFileInformation = askedAtTheClientsRename;
    const Outcome outcome = switchOnAThread(false, listener.waits, [] {});
    seams::setFileInformation = ::SetFileInformationByHandle;
    EXPECT_EQ(askedDuringTheTry, std::optional(false));
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_EQ(outcome.text, texts::kInstalledB);
    expectVersionB();
}

}  // namespace
}  // namespace kestrune::test
