// End to end: the session's end (a logoff, a restart) during a switch, told
// as Windows tells it: WM_QUERYENDSESSION, then WM_ENDSESSION, sent to every
// top-level window of the program, hidden ones included, after which the
// process is ended at once. Before the first change the switch is cancelled
// and the session may end; after it, the program asks Windows to wait, and
// once told the session ends, holds it until the pair is whole again. The
// window, a silent run and a run with boxes (as the elevated copy runs) alike.
#include "end_to_end/gui_fixture.h"
#include "folder/game_folder.h"
#include "programs/held_server_rename.h"
#include "switch/folder_lock.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kestrune::test {
namespace {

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

// Sends message to each top-level window of the process, one after the
// other, and waits up to timeoutMs for each answer, as Windows does at the
// session's end. A window gone meanwhile (closed by the answer to the one
// before) is not counted.
Answers sendToEveryWindow(DWORD processId, UINT message, WPARAM wParam, DWORD timeoutMs)
{
    std::pair<DWORD, std::vector<HWND>> search{processId, {}};
    ::EnumWindows(collectWindowOf, reinterpret_cast<LPARAM>(&search));
    Answers answers;
    for (const HWND window : search.second) {
        DWORD_PTR result = 0;
        if (::SendMessageTimeoutW(window, message, wParam, 0, SMTO_NORMAL, timeoutMs, &result))
            ++(result ? answers.mayEnd : answers.mayNotEnd);
        else if (::GetLastError() == ERROR_TIMEOUT)
            ++answers.unanswered;
    }
    return answers;
}

// Whether the session may end, asked while a switch runs: the program's
// windows answer within what it promises while it waits, far within the
// few seconds after which Windows takes a program for hung.
Answers askEveryWindow(DWORD processId)
{
    return sendToEveryWindow(processId, WM_QUERYENDSESSION, 0, bounds::kAnsweredWhileWaitingMs);
}

bool hasWindows(DWORD processId)
{
    std::pair<DWORD, std::vector<HWND>> search{processId, {}};
    ::EnumWindows(collectWindowOf, reinterpret_cast<LPARAM>(&search));
    return !search.second.empty();
}

// Whether no switch of the folder runs: its lock is free.
bool noSwitchRuns(const std::wstring& folder)
{
    const unique_handle lock(::CreateMutexW(nullptr, FALSE, folderLockName(folder).c_str()));
    if (::WaitForSingleObject(lock.get(), 0) != WAIT_OBJECT_0)
        return false;
    ::ReleaseMutex(lock.get());
    return true;
}

// As Windows may do once WM_ENDSESSION has returned.
void endAtOnce(RunningProgram& program)
{
    ::TerminateProcess(program.process(), 99);
    ASSERT_EQ(::WaitForSingleObject(program.process(), bounds::kStepMs), WAIT_OBJECT_0);
}

struct Launch {
    const char* what;
    bool window;  // the window's "Version B"; else "/B", these, the folder
    const wchar_t* arguments;
};
const Launch kLaunches[] = {
    {"the window", true, L""},
    {"a run with boxes, as the elevated copy's", false, L""},
    {"a silent run", false, L" /S"},
};

class SessionEndTest : public GuiTest {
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
            exe, Start{L"/B" + std::wstring(run.arguments) + L" \"" + game.path() + L"\""});
    }
    // Version A's pair alone, which the switch leaves whole or puts back.
    void startAgainWithVersionA()
    {
        for (const std::wstring& name : game.entries())
            ASSERT_TRUE(::DeleteFileW((game / name).c_str()));
        writeFile(game / L"ET.exe", payloadBytes(L"ET_A"));
        writeFile(game / L"ETDED.exe", payloadBytes(L"ETDED_A"));
    }
};

// ET.exe held by another program: the switch waits before its first change.
// Asked, every window lets the session end; told, the switch has ended when
// the last answer comes, and the process ended then leaves the folder as it
// was.
TEST_F(SessionEndTest, BeforeTheFirstChangeTheSwitchIsCancelled)
{
    const auto before = game.contents();
    for (const Launch& run : kLaunches) {
        SCOPED_TRACE(run.what);
        {
            const FileHolder clientHeld(game / L"ET.exe");
            const auto program = start(run, programUnderTest());
            ASSERT_TRUE(eventually([&] {
                return hasWindows(program->processId()) && !noSwitchRuns(game.path());
            })) << "no window while the switch waits";

            const Answers asked = askEveryWindow(program->processId());
            EXPECT_GT(asked.mayEnd, 0);
            EXPECT_EQ(asked.mayNotEnd, 0);
            EXPECT_EQ(asked.unanswered, 0);
            sendToEveryWindow(program->processId(), WM_ENDSESSION, TRUE, bounds::kStepMs);
            EXPECT_TRUE(noSwitchRuns(game.path()))
                << "the switch still runs once the session ends";
            endAtOnce(*program);
        }
        EXPECT_EQ(game.contents(), before);
    }
}

// The server's rename, after the client's, held, then slow and failing (the
// probe): asked while the pair is mixed, the program holds the session; told
// it ends all the same, it returns only once the client is back, and the
// process ended then leaves the old pair and no temporary file.
TEST_F(SessionEndTest, AfterTheFirstChangeTheSessionWaitsForAWholePair)
{
    const std::wstring probe = moduleDir() + L"\\session_end_probe.exe";
    for (const Launch& run : kLaunches) {
        SCOPED_TRACE(run.what);
        startAgainWithVersionA();
        const unique_handle held(::CreateEventW(nullptr, TRUE, FALSE, kServerRenameHeld));
        const unique_handle released(::CreateEventW(nullptr, TRUE, FALSE, kServerRenameReleased));
        ASSERT_TRUE(held && released);
        const auto program = start(run, probe);
        ASSERT_EQ(::WaitForSingleObject(held.get(), bounds::kStepMs), WAIT_OBJECT_0)
            << "the server's rename never began";

        const Answers asked = askEveryWindow(program->processId());
        EXPECT_GT(asked.mayNotEnd, 0) << asked.mayEnd << " windows let the session end";
        EXPECT_EQ(asked.unanswered, 0);
        ::SetEvent(released.get());
        sendToEveryWindow(program->processId(), WM_ENDSESSION, TRUE, bounds::kStepMs);
        endAtOnce(*program);
        EXPECT_EQ(game.entries(), (std::vector<std::wstring>{L"ET.exe", L"ETDED.exe"}));
        EXPECT_TRUE(readFile(game / L"ET.exe") == payloadBytes(L"ET_A")) << "ET.exe is not A's";
        EXPECT_TRUE(readFile(game / L"ETDED.exe") == payloadBytes(L"ETDED_A"))
            << "ETDED.exe is not A's";
    }
}

}  // namespace
}  // namespace kestrune::test
