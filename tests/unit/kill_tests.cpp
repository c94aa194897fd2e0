// An installation ended by force at any moment (a crash, the task manager)
// leaves each executable whole, old or new, and never loses a file the
// program does not carry.
#include "support.h"
#include "wait_bounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>

namespace kestrune::test {
namespace {

using Files = std::map<std::wstring, std::vector<std::byte>>;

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
