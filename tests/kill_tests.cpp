// An installation ended by force at any moment (a crash, the task manager)
// leaves each executable whole, old or new, and never loses a file the
// program does not carry.
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

namespace kestrune::test {
namespace {

using Files = std::map<std::wstring, std::vector<std::byte>>;

// install_runner, its standard output read as it comes.
class Runner {
public:
    Runner(const std::wstring& folder, const wchar_t* arguments)
    {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE read = nullptr, write = nullptr;
        if (!::CreatePipe(&read, &write, &inherit, 0))
            throw std::runtime_error("CreatePipe failed");
        output_.reset(read);
        unique_handle childEnd(write);
        ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
        std::wstring commandLine = L"\"" + moduleDir() + L"\\install_runner.exe\" \"" + folder +
                                   L"\" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = write;
        startup.hStdError = write;
        PROCESS_INFORMATION info{};
        if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                              nullptr, &startup, &info))
            throw std::runtime_error("cannot start install_runner");
        ::CloseHandle(info.hThread);
        process_.reset(info.hProcess);
    }
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;
    ~Runner()
    {
        if (::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
            ::TerminateProcess(process_.get(), 3);
            ::WaitForSingleObject(process_.get(), 10000);
        }
    }

    // The next line of output, without its line break; "" once the runner
    // has ended, or after 20 s. Polled, so that the caller learns of "go"
    // as soon as it is written.
    std::string readLine()
    {
        const ULONGLONG deadline = ::GetTickCount64() + 20000;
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

    // Ends the runner by force; false when it had already ended by itself.
    bool kill()
    {
        const bool running = ::TerminateProcess(process_.get(), 9) != 0;
        if (::WaitForSingleObject(process_.get(), 10000) != WAIT_OBJECT_0)
            throw std::runtime_error("install_runner did not end");
        DWORD code = 0;
        ::GetExitCodeProcess(process_.get(), &code);
        return running && code == 9;
    }

    DWORD exitCode()
    {
        if (::WaitForSingleObject(process_.get(), 20000) != WAIT_OBJECT_0)
            throw std::runtime_error("install_runner did not end");
        DWORD code = 0;
        ::GetExitCodeProcess(process_.get(), &code);
        return code;
    }

private:
    unique_handle process_;
    unique_handle output_;
};

double seconds()
{
    LARGE_INTEGER frequency, counter;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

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

TEST(KillTest, EndedAtAnyMomentLeavesOldOrNewFilesAndTheBackups)
{
    ScratchDir game{L"kestrune-kill"};
    const std::vector<std::byte> unknownClient = filler(900000, 0x5A);
    const std::vector<std::byte> unknownServer = filler(400000, 0x5B);
    const Scenario scenarios[] = {
        {"version A to B", payloadBytes(L"ET_A"), payloadBytes(L"ETDED_A"), payloadBytes(L"ET_B"),
         payloadBytes(L"ETDED_B"), false, L"b"},
        {"unknown files to A, hard links", unknownClient, unknownServer, payloadBytes(L"ET_A"),
         payloadBytes(L"ETDED_A"), true, L"a"},
        {"unknown files to B, copies", unknownClient, unknownServer, payloadBytes(L"ET_B"),
         payloadBytes(L"ETDED_B"), true, L"b copy"},
    };
    constexpr int kKillsPerScenario = 34;
    int kills = 0, endedFirst = 0, wrongFiles = 0, wrongAfterRerun = 0;
    int untouched = 0, clientOnly = 0, both = 0;
    const double started = seconds();

    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.what);
        // How long one installation takes once the runner is going, at most.
        double duration = 0;
        for (int i = 0; i < 2; ++i) {
            reset(game, s);
            Runner runner(game.path(), s.arguments);
            ASSERT_EQ(runner.readLine(), "go");
            const std::string done = runner.readLine();
            ASSERT_EQ(done.rfind("done ", 0), 0u) << done;
            ASSERT_EQ(runner.exitCode(), 0u);
            duration = std::max(duration, std::stod(done.substr(5)) / 1e6);
            ASSERT_EQ(game.contents(), expectedAfterRun(s));
        }
        std::printf("%s: one installation takes %.1f ms\n", s.what, duration * 1000);

        // Delays from 0 to a bit past the installation, again from 0
        // while kills are missing because the runner ended first.
        int scenarioKills = 0;
        for (int i = 0; scenarioKills < kKillsPerScenario && i < 3 * kKillsPerScenario; ++i) {
            const double delay =
                1.15 * duration * (i % kKillsPerScenario) / (kKillsPerScenario - 1);
            reset(game, s);
            {
                Runner runner(game.path(), s.arguments);
                ASSERT_EQ(runner.readLine(), "go");
                const double go = seconds();
                while (seconds() - go < delay)
                    ;
                if (runner.kill()) {
                    ++kills;
                    ++scenarioKills;
                }
                else
                    ++endedFirst;
            }
            const std::vector<std::string> wrong = wrongAfterKill(game, s);
            wrongFiles += static_cast<int>(wrong.size());
            for (const std::string& what : wrong)
                ADD_FAILURE() << "after a kill " << delay * 1000 << " ms in: " << what;
            const Files files = game.contents();
            if (files.at(L"ET.exe") == s.oldClient)
                ++untouched;
            else if (files.at(L"ETDED.exe") == s.oldServer)
                ++clientOnly;
            else
                ++both;

            // The next run finishes the work and cleans up after the killed one.
            Runner rerun(game.path(), s.arguments);
            EXPECT_EQ(rerun.exitCode(), 0u);
            if (game.contents() != expectedAfterRun(s)) {
                ++wrongAfterRerun;
                ADD_FAILURE() << "after the run that followed a kill " << delay * 1000
                              << " ms in, the folder holds: " << [&] {
                                     std::string names;
                                     for (const std::wstring& name : game.entries())
                                         names += narrow(name) + " ";
                                     return names;
                                 }();
            }
        }
    }
    std::printf("kills: %d (folder untouched %d, client replaced %d, both replaced %d), "
                "ended before the kill: %d, wrong files: %d, wrong folders after the next run: "
                "%d, %.1f s\n",
                kills, untouched, clientOnly, both, endedFirst, wrongFiles, wrongAfterRerun,
                seconds() - started);
    ::testing::Test::RecordProperty("kills", kills);
    ::testing::Test::RecordProperty("wrong_files", wrongFiles);
    EXPECT_GE(kills, 100);
    EXPECT_EQ(wrongFiles, 0);
    EXPECT_EQ(wrongAfterRerun, 0);
    // The kills must land inside the installation, not only before or after it.
    EXPECT_GT(clientOnly, 0);
}

}  // namespace
}  // namespace kestrune::test
