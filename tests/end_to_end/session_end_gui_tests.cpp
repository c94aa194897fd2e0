// End to end: the session's end (a logoff, a restart) during a switch, told
// as Windows tells it: WM_QUERYENDSESSION, then WM_ENDSESSION, sent to every
// top-level window of the program, hidden ones included. Told the session
// ends, Windows may end the process as soon as the answer comes; told it goes
// on (another program held it, the player cancelled), the program goes on.
// And Windows' rule for a run with no visible window, which Wine does not
// play, played here: answering no without a reason to wait given before the
// question, such a run is ended at once. The window, a run with boxes (as
// the elevated copy runs) and a silent run alike, at every moment of the
// switch: its answer, then the folder with the old pair or the new one,
// never mixed, and nothing beside it. And the same messages from the Restart
// Manager, which closes the program while the session goes on: what each
// run says once cancelled, and that it ends by itself.
#include "end_to_end/gui_fixture.h"
#include "end_to_end/scripted_run.h"
#include "files/path.h"
#include "folder/game_folder.h"
#include "programs/session_end_probe.h"
#include "strings.h"
#include "switch/folder_lock.h"
#include "texts.h"

#include <tlhelp32.h>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace kestrune::test {
namespace {

// Windows' own bound for the answer to WM_ENDSESSION, past which it ends the
// program: not a speed goal, the promise that the pair is whole by then.
constexpr DWORD kWindowsEndSessionBoundMs = 5000;

// What the program's top-level windows answered.
struct Answers {
    int mayEnd = 0;      // answered TRUE
    int mayNotEnd = 0;   // answered FALSE
    int unanswered = 0;  // no answer within the bound
};

BOOL CALLBACK collectWindowOf(HWND window, LPARAM search)
{
    auto& found = *reinterpret_cast<std::pair<DWORD, std::vector<HWND>>*>(search);
    DWORD processId = 0;
    ::GetWindowThreadProcessId(window, &processId);
    if (processId == found.first)
        found.second.push_back(window);
    return TRUE;
}

std::vector<HWND> windowsOf(DWORD processId)
{
    std::pair<DWORD, std::vector<HWND>> search{processId, {}};
    ::EnumWindows(collectWindowOf, reinterpret_cast<LPARAM>(&search));
    return search.second;
}

// Sends message to each top-level window of the process, one after the
// other, and waits up to timeoutMs for each answer, as Windows does at the
// session's end (reason: 0 for a shutdown or a restart, ENDSESSION_LOGOFF,
// or the Restart Manager's ENDSESSION_CLOSEAPP). A window gone meanwhile
// (closed by the answer to the one before) is not counted.
Answers sendToEveryWindow(DWORD processId, UINT message, WPARAM wParam, LPARAM reason,
                          DWORD timeoutMs)
{
    Answers answers;
    for (const HWND window : windowsOf(processId)) {
        DWORD_PTR result = 0;
        if (::SendMessageTimeoutW(window, message, wParam, reason, SMTO_NORMAL, timeoutMs,
                                  &result))
            ++(result ? answers.mayEnd : answers.mayNotEnd);
        else if (::GetLastError() == ERROR_TIMEOUT)
            ++answers.unanswered;
    }
    return answers;
}

bool hasVisibleWindow(DWORD processId)
{
    for (const HWND window : windowsOf(processId)) {
        if (::IsWindowVisible(window))
            return true;
    }
    return false;
}

// Whether no switch of the folder runs: its lock file, there only while a
// switch holds it, is not.
bool noSwitchRuns(const std::wstring& folder)
{
    return ::GetFileAttributesW((folder + L"\\" + kFolderLockName).c_str()) ==
           INVALID_FILE_ATTRIBUTES;
}

bool isSet(HANDLE event) { return event && ::WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

// As Windows may do once WM_ENDSESSION has returned, or at once to a run
// with no visible window that answered no without a reason.
void endAtOnce(RunningProgram& program)
{
    ::TerminateProcess(program.process(), 99);
    ASSERT_EQ(::WaitForSingleObject(program.process(), bounds::kStepMs), WAIT_OBJECT_0);
}

struct Launch {
    const char* name;
    bool window;  // the window's "Version B"; else "/B", before, the folder, after
    const wchar_t* before;
    const wchar_t* after;
};
const Launch kLaunches[] = {
    {"Window", true, L"", L""},
    {"RunWithBoxesAsTheElevatedCopy", false, L"", L" /offre"},
    {"SilentRun", false, L" /S", L""},
};

// Where the switch is when Windows asks.
enum class Moment {
    Waiting,    // for ET.exe, held by another program, in the looks
    Preparing,  // writing the first temporary file (then slowly)
    Trying,     // its first change: the client's rename, then refused as held
    Mixed,      // the client in place, the server's rename under way (slow, failing)
};
struct MomentCase {
    const char* name;
    Moment moment;
    HeldMoment held;  // where the probe holds the switch for the question
    bool mayEnd;      // the answer: nothing changed nor changing
};
const MomentCase kMoments[] = {
    {"WaitingBeforeTheFirstChange", Moment::Waiting, kFirstPause, true},
    {"PreparingTheFiles", Moment::Preparing, kTemporaryWrite, true},
    {"TryingTheFirstChange", Moment::Trying, kClientRename, false},
    {"PairMixed", Moment::Mixed, kServerRename, false},
};

using Case = std::tuple<Launch, MomentCase, bool>;  // bool: the session ends

// Named in a failure's message by their names alone.
void PrintTo(const Launch& run, std::ostream* out) { *out << run.name; }
void PrintTo(const MomentCase& at, std::ostream* out) { *out << at.name; }

class SessionEndTest : public GuiTest, public ::testing::WithParamInterface<Case> {
protected:
    // Started on the folder, switching to B.
    std::unique_ptr<RunningProgram> start(const Launch& run, const std::wstring& exe)
    {
        if (run.window) {
            storeGameFolder(game.path());
            auto program = std::make_unique<RunningProgram>(exe);
            program->click(L"Version B");
            return program;
        }
        return std::make_unique<RunningProgram>(
            exe, Start{L"/B" + std::wstring(run.before) + L" \"" + game.path() + L"\"" + run.after});
    }
    // Version A's pair alone, which the switch leaves whole or puts back.
    void startWithVersionA()
    {
        for (const std::wstring& name : game.entries())
            ASSERT_TRUE(::DeleteFileW((game / name).c_str()));
        writeFile(game / L"ET.exe", payloadBytes(L"ET_A"));
        writeFile(game / L"ETDED.exe", payloadBytes(L"ETDED_A"));
    }
    // The old pair or the new one, whole, and nothing beside it.
    void expectWholePair(std::optional<wchar_t> version)
    {
        EXPECT_EQ(game.entries(), (std::vector<std::wstring>{L"ET.exe", L"ETDED.exe"}));
        const bool a = readFile(game / L"ET.exe") == payloadBytes(L"ET_A") &&
                       readFile(game / L"ETDED.exe") == payloadBytes(L"ETDED_A");
        const bool b = readFile(game / L"ET.exe") == payloadBytes(L"ET_B") &&
                       readFile(game / L"ETDED.exe") == payloadBytes(L"ETDED_B");
        if (version)
            EXPECT_TRUE(*version == L'A' ? a : b) << "not " << char(*version) << "'s pair";
        else
            EXPECT_TRUE(a || b) << "the pair is mixed";
    }
};

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name + "_" +
           (std::get<2>(info.param) ? "SessionEnds" : "SessionGoesOn");
}

// Asked at each moment, the program lets the session end while nothing has
// changed nor is changing, and holds it once a change may be under way, its
// reason to wait given on a top-level window before the question on every
// run. Told the session ends, it returns within Windows' bound with the old
// pair (cancelled before its first change, what it prepared removed) or, once
// the pair may be mixed, the pair made whole; told it goes on, the switch
// goes on and ends as it would have: the new pair, or the old one put back
// where the server's rename fails.
TEST_P(SessionEndTest, AnsweredAsWindowsWantsAndThePairStaysWhole)
{
    const auto& [run, at, ending] = GetParam();
    startWithVersionA();
    std::optional<FileHolder> clientHeld;
    if (at.moment == Moment::Waiting)
        clientHeld.emplace(game / L"ET.exe");
    const unique_handle held(::CreateEventW(nullptr, TRUE, FALSE, at.held.held));
    const unique_handle released(::CreateEventW(nullptr, TRUE, FALSE, at.held.released));
    const unique_handle secondWrite(::CreateEventW(nullptr, TRUE, FALSE, kSecondWriteBegun));
    ASSERT_TRUE(held && released && secondWrite);
    const auto program = start(run, moduleDir() + L"\\session_end_probe.exe");
    ASSERT_EQ(::WaitForSingleObject(held.get(), bounds::kStepMs), WAIT_OBJECT_0)
        << "the switch never came to the moment";

    // Windows asks, having looked whether the run shows a window and whether
    // it gave its reason to wait.
    const unique_handle reason(::OpenEventW(
        SYNCHRONIZE, FALSE, reasonGivenEventName(program->processId()).c_str()));
    const bool reasonBefore = isSet(reason.get());
    const bool visible = hasVisibleWindow(program->processId());
    const Answers asked = sendToEveryWindow(program->processId(), WM_QUERYENDSESSION, 0, 0,
                                            bounds::kAnsweredWhileWaitingMs);
    EXPECT_TRUE(reasonBefore) << "no reason to wait given before the question";
    EXPECT_EQ(asked.unanswered, 0);
    if (at.mayEnd) {
        EXPECT_GT(asked.mayEnd, 0);
        EXPECT_EQ(asked.mayNotEnd, 0) << "the session held while nothing changed";
    } else {
        EXPECT_GT(asked.mayNotEnd, 0) << asked.mayEnd << " windows let the session end";
    }
    if (asked.mayNotEnd > 0 && !visible && !reasonBefore) {
        // Windows' rule: such a run cannot hold the session, and is ended.
        ::SetEvent(released.get());
        endAtOnce(*program);
        expectWholePair(std::nullopt);
        return;
    }

    ::SetEvent(released.get());
    const DWORD told = ::GetTickCount();
    const Answers answered =
        sendToEveryWindow(program->processId(), WM_ENDSESSION, ending, 0, bounds::kStepMs);
    const DWORD tookMs = ::GetTickCount() - told;
    EXPECT_EQ(answered.unanswered, 0);
    clientHeld.reset();
    if (ending) {
        EXPECT_LT(tookMs, kWindowsEndSessionBoundMs) << "WM_ENDSESSION answered after Windows' bound";
        EXPECT_TRUE(noSwitchRuns(game.path())) << "the switch still runs once the session ends";
        endAtOnce(*program);
        if (at.moment == Moment::Preparing) {
            EXPECT_FALSE(isSet(secondWrite.get())) << "the preparation went on after the cancel";
        }
        // Cancelled before the first change, or the client put back; a try
        // under way at the question may have gone through.
        expectWholePair(at.moment == Moment::Trying ? std::nullopt : std::optional(L'A'));
        return;
    }
    ASSERT_TRUE(eventually([&] { return noSwitchRuns(game.path()); }))
        << "the switch never ended";
    expectWholePair(at.moment == Moment::Mixed ? L'A' : L'B');
}

INSTANTIATE_TEST_SUITE_P(EveryRunAtEveryMoment, SessionEndTest,
                         ::testing::Combine(::testing::ValuesIn(kLaunches),
                                            ::testing::ValuesIn(kMoments), ::testing::Bool()),
                         caseName);

// The one process of this image running now, found by its file name.
DWORD processIdOf(const wchar_t* fileName)
{
    const unique_hfile snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = snapshot && ::Process32FirstW(snapshot.get(), &entry); more;
         more = ::Process32NextW(snapshot.get(), &entry)) {
        if (sameNameIgnoringCase(entry.szExeFile, fileName))
            return entry.th32ProcessID;
    }
    return 0;
}

// A switch held at its first pause on ET.exe, which this holds until the
// session's end has been told.
class HeldAtFirstPause {
public:
    explicit HeldAtFirstPause(const std::wstring& client) : client_(std::in_place, client) {}

    // Once the switch is there, asks every window of the run (its process
    // id, found then) whether the session may end, for this reason, and
    // tells them it ends: nothing changed yet, the answer is yes.
    void endSession(const std::function<DWORD()>& run, LPARAM reason)
    {
        ASSERT_TRUE(held_ && released_);
        ASSERT_EQ(::WaitForSingleObject(held_.get(), bounds::kStepMs), WAIT_OBJECT_0)
            << "the switch never came to the moment";
        const DWORD processId = run();
        const Answers asked = sendToEveryWindow(processId, WM_QUERYENDSESSION, 0, reason,
                                                bounds::kAnsweredWhileWaitingMs);
        EXPECT_GT(asked.mayEnd, 0);
        EXPECT_EQ(asked.mayNotEnd + asked.unanswered, 0);
        ::SetEvent(released_.get());
        EXPECT_EQ(
            sendToEveryWindow(processId, WM_ENDSESSION, TRUE, reason, bounds::kStepMs).unanswered,
            0);
        client_.reset();
    }

private:
    std::optional<FileHolder> client_;
    const unique_handle held_{::CreateEventW(nullptr, TRUE, FALSE, kFirstPause.held)};
    const unique_handle released_{::CreateEventW(nullptr, TRUE, FALSE, kFirstPause.released)};
};

// What a run from a script says once the session's end cancelled its
// switch, waiting for ET.exe before its first change: code 1; silent, why
// on its standard error, else nothing and no box. A logoff, a restart or a
// shutdown closes the session; the Restart Manager (an installer, Windows
// Update) sends the same messages with ENDSESSION_CLOSEAPP to close the
// program while the session goes on, and the run says that instead.
TEST_F(GuiTest, CancelByTheSessionsEndSaysWhoAskedIt)
{
    struct Case {
        const char* what;
        bool silent;
        LPARAM reason;
        std::string errors;
    };
    const std::string sessionCloses = narrow(withFullStop(texts::kCancelledBySessionEnd)) + "\r\n";
    const std::string closeAsked = narrow(withFullStop(texts::kCancelledByCloseApp)) + "\r\n";
    const Case cases[] = {
        {"silent, shutdown or restart", true, 0, sessionCloses},
        {"silent, logoff", true, LPARAM(ENDSESSION_LOGOFF), sessionCloses},
        {"silent, an installer's close", true, ENDSESSION_CLOSEAPP, closeAsked},
        {"silent, an installer's forced close", true, ENDSESSION_CLOSEAPP | ENDSESSION_CRITICAL,
         closeAsked},
        {"with boxes, an installer's close", false, ENDSESSION_CLOSEAPP, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeldAtFirstPause pause(game / L"ET.exe");
        const Script script{L"/B" + std::wstring(c.silent ? L" /S" : L"") + L" \"" + game.path() +
                            L"\""};
        std::future<ScriptedRun> run = std::async(std::launch::async, [&] {
            return runAsScript(moduleDir() + L"\\session_end_probe.exe", script);
        });
        pause.endSession([] { return processIdOf(L"session_end_probe.exe"); }, c.reason);
        const ScriptedRun ended = run.get();
        EXPECT_EQ(ended.exitCode, 1u);
        EXPECT_EQ(ended.errors, c.errors);
        EXPECT_FALSE(ended.showedWindow);
        expectGameUntouched();
    }
}

// The window, closed by an installer while its switch waits before the
// first change: the session goes on and nobody ends the program, which
// closes by itself without a word, the folder untouched.
TEST_F(GuiTest, WindowClosedByAnInstallerDuringASwitchClosesWithoutAWord)
{
    storeGameFolder(game.path());
    HeldAtFirstPause pause(game / L"ET.exe");
    RunningProgram program(moduleDir() + L"\\session_end_probe.exe");
    program.click(L"Version B");
    pause.endSession([&] { return program.processId(); }, ENDSESSION_CLOSEAPP);
    // A box would keep it from ending.
    EXPECT_EQ(program.exitCode(), 0u);
    expectGameUntouched();
}

}  // namespace
}  // namespace kestrune::test
