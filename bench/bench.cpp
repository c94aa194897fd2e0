// kestrune_bench: the figures of docs/performance.md, each the median of
// many runs with the sides of a comparison interleaved, printed as one
// table. Run through scripts/bench.sh, which builds everything, makes a Wine
// prefix and passes the paths and sizes below.
//
//   kestrune_bench --app KESTRUNE.EXE --reference MINIMAL_WINDOW.EXE
//                  [--reference-loaded MINIMAL_WINDOW_LOADED.EXE] [--runs N]
//                  [--release-size BYTES --payload-size BYTES]
//   kestrune_bench --memory-child FOLDER     (one process of figure b.)
//   kestrune_bench --check-display PROGRAM   (exit 0 when its window shows)
#include "error.h"
#include "game_folder.h"
#include "install.h"
#include "installed_version.h"
#include "payload.h"
#include "prompts.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Helpers

[[noreturn]] void die(const std::wstring& what)
{
    std::fwprintf(stderr, L"kestrune_bench: %ls (error %lu)\n", what.c_str(), ::GetLastError());
    std::exit(2);
}

double now()
{
    static const double ticksPerSecond = [] {
        LARGE_INTEGER frequency;
        ::QueryPerformanceFrequency(&frequency);
        return static_cast<double>(frequency.QuadPart);
    }();
    LARGE_INTEGER counter;
    ::QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / ticksPerSecond;
}

struct Stats {
    double median;
    double min;
    double max;
};

Stats stats(std::vector<double> values)
{
    if (values.empty())
        return {0, 0, 0};
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

// What installVersion asks of the user: nothing to answer here, since the
// folder is always configured; the success message is only recorded.
class RecordingPrompts final : public kestrune::Prompts {
public:
    std::vector<std::wstring> messages;
    int dialogs = 0;
    void showMessage(const std::wstring& text) override { messages.push_back(text); }
    std::optional<std::wstring> chooseFile() override
    {
        ++dialogs;
        return std::nullopt;
    }
};

std::wstring tempFolder(const wchar_t* stem)
{
    wchar_t temp[MAX_PATH];
    if (!::GetTempPathW(MAX_PATH, temp))
        die(L"GetTempPathW");
    std::wstring folder =
        std::wstring(temp) + stem + L"-" + std::to_wstring(::GetCurrentProcessId());
    if (!::CreateDirectoryW(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
        die(L"cannot create " + folder);
    return folder;
}

void removeFolder(const std::wstring& folder)
{
    for (const wchar_t* name : {L"ET.exe", L"ETDED.exe", L"ET.exe.bak", L"ETDED.exe.bak"})
        ::DeleteFileW((folder + L"\\" + name).c_str());
    ::RemoveDirectoryW(folder.c_str());
}

std::vector<std::byte> readFile(const std::wstring& path)
{
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        die(L"cannot open " + path);
    LARGE_INTEGER size;
    ::GetFileSizeEx(file, &size);
    std::vector<std::byte> bytes(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!bytes.empty() && (!::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read,
                                       nullptr) ||
                           read != bytes.size()))
        die(L"cannot read " + path);
    ::CloseHandle(file);
    return bytes;
}

// ---------------------------------------------------------------------------
// a. Switch cost

struct Version {
    bool isA;
    const wchar_t* client;
    const wchar_t* server;
};
constexpr Version kVersions[] = {{true, L"ET_A", L"ETDED_A"}, {false, L"ET_B", L"ETDED_B"}};

// The resource bytes, looked up with bare Win32 once, outside any timing:
// the reference side is then nothing but the writes.
struct RawPayload {
    const std::byte* data;
    DWORD size;
};

RawPayload rawPayload(const wchar_t* name)
{
    HRSRC info = ::FindResourceW(nullptr, name, RT_RCDATA);
    HGLOBAL loaded = info ? ::LoadResource(nullptr, info) : nullptr;
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    if (!data)
        die(std::wstring(L"no resource ") + name);
    return {static_cast<const std::byte*>(data), ::SizeofResource(nullptr, info)};
}

// [version][0: client, 1: server]
using RawPayloads = std::array<std::array<RawPayload, 2>, 2>;

RawPayloads rawPayloads()
{
    RawPayloads raw;
    for (int v = 0; v < 2; ++v)
        raw[v] = {rawPayload(kVersions[v].client), rawPayload(kVersions[v].server)};
    return raw;
}

// The least that puts these bytes into that file.
void writeMinimal(const RawPayload& payload, const std::wstring& path)
{
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        die(L"reference writer: cannot create " + path);
    DWORD written = 0;
    if (!::WriteFile(file, payload.data, payload.size, &written, nullptr) ||
        written != payload.size)
        die(L"reference writer: short write to " + path);
    if (!::FlushFileBuffers(file))
        die(L"reference writer: cannot flush " + path);
    ::CloseHandle(file);
}

// Both files must hold exactly the version just written, whichever side
// wrote it: a side that wrote less, or elsewhere, would look fast.
void verifyInstalled(const std::wstring& folder, const RawPayload& client,
                     const RawPayload& server)
{
    const std::pair<const RawPayload*, const wchar_t*> files[] = {{&client, L"ET.exe"},
                                                                  {&server, L"ETDED.exe"}};
    for (const auto& [payload, name] : files) {
        const std::vector<std::byte> bytes = readFile(folder + L"\\" + name);
        if (bytes.size() != payload->size ||
            std::memcmp(bytes.data(), payload->data, payload->size) != 0)
            die(std::wstring(L"wrong contents in ") + name);
    }
}

// The same, made atomic the usual way: a temporary file beside the target,
// flushed, then renamed over it. Shows how much of the difference between
// the two sides above is the price of never leaving a half-written file.
void writeMinimalAtomic(const RawPayload& payload, const std::wstring& path)
{
    const std::wstring temporary = path + L".bench.tmp";
    writeMinimal(payload, temporary);
    if (!::MoveFileExW(temporary.c_str(), path.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        die(L"reference writer: cannot rename over " + path);
}

// Runs each side once per round, the first side of a round moving on by one
// each time, so that no side always follows the same other one (disk and
// cache state, the Wine server's work). The first rounds only warm up.
std::vector<std::vector<double>> interleave(const std::vector<std::function<std::optional<double>()>>& sides,
                                            int runs, int warmUp)
{
    std::vector<std::vector<double>> times(sides.size());
    const int count = static_cast<int>(sides.size());
    for (int round = -warmUp; round < runs; ++round) {
        const int first = (round + warmUp) % count;
        for (int k = 0; k < count; ++k) {
            const int side = (first + k) % count;
            const std::optional<double> seconds = sides[side]();
            if (round >= 0 && seconds)
                times[side].push_back(*seconds);
        }
    }
    return times;
}

struct SwitchFigures {
    std::vector<double> ours;             // seconds
    std::vector<double> reference;        // seconds
    std::vector<double> atomicReference;  // seconds
};

SwitchFigures measureSwitch(int runs)
{
    const std::wstring folder = tempFolder(L"kestrune-bench-switch");
    kestrune::GameFolder = folder;
    RecordingPrompts prompts;
    const RawPayloads raw = rawPayloads();

    // Each measurement writes the version that is not in the folder, so
    // every side always replaces existing files of the other version.
    int installed = 0;
    writeMinimal(raw[installed][0], folder + L"\\ET.exe");
    writeMinimal(raw[installed][1], folder + L"\\ETDED.exe");

    auto timed = [&](auto&& install) {
        return [&, install]() -> std::optional<double> {
            const int v = 1 - installed;
            const double start = now();
            install(v);
            const double elapsed = now() - start;
            installed = v;
            verifyInstalled(folder, raw[v][0], raw[v][1]);
            return elapsed;
        };
    };
    const std::vector<std::function<std::optional<double>()>> sides = {
        timed([&](int v) { kestrune::installVersion(kVersions[v].isA, prompts); }),
        timed([&](int v) {
            writeMinimal(raw[v][0], folder + L"\\ET.exe");
            writeMinimal(raw[v][1], folder + L"\\ETDED.exe");
        }),
        timed([&](int v) {
            writeMinimalAtomic(raw[v][0], folder + L"\\ET.exe");
            writeMinimalAtomic(raw[v][1], folder + L"\\ETDED.exe");
        }),
    };
    constexpr int kWarmUp = 3;
    std::vector<std::vector<double>> times = interleave(sides, runs, kWarmUp);
    if (prompts.dialogs != 0 || prompts.messages.size() != static_cast<size_t>(runs + kWarmUp))
        die(L"installVersion did not install every time");
    kestrune::GameFolder.clear();
    removeFolder(folder);
    return {std::move(times[0]), std::move(times[1]), std::move(times[2])};
}

// The same switch over executables the program does not carry, so that each
// installation keeps them first (hard links). Before each measurement, outside
// the timing, the folder gets them back and loses its backups. They are the
// payloads with their last byte changed: the look reads them to the end
// before it knows, the worst case.
struct UnknownSwitchFigures {
    std::vector<double> ours;             // seconds
    std::vector<double> atomicReference;  // seconds
};

UnknownSwitchFigures measureSwitchOverUnknown(int runs)
{
    const std::wstring folder = tempFolder(L"kestrune-bench-unknown");
    kestrune::GameFolder = folder;
    RecordingPrompts prompts;
    const RawPayloads raw = rawPayloads();
    std::vector<std::byte> unknown[2];
    for (int f = 0; f < 2; ++f) {
        unknown[f].assign(raw[0][f].data, raw[0][f].data + raw[0][f].size);
        unknown[f].back() ^= std::byte{1};
    }
    auto prepare = [&] {
        for (const wchar_t* name : {L"ET.exe.bak", L"ETDED.exe.bak"})
            ::DeleteFileW((folder + L"\\" + name).c_str());
        writeMinimal({unknown[0].data(), static_cast<DWORD>(unknown[0].size())}, folder + L"\\ET.exe");
        writeMinimal({unknown[1].data(), static_cast<DWORD>(unknown[1].size())},
                     folder + L"\\ETDED.exe");
    };
    int round = 0;
    auto timed = [&](auto&& install) {
        return [&, install]() -> std::optional<double> {
            const int v = round++ % 2;
            prepare();
            const double start = now();
            install(v);
            const double elapsed = now() - start;
            verifyInstalled(folder, raw[v][0], raw[v][1]);
            return elapsed;
        };
    };
    const std::vector<std::function<std::optional<double>()>> sides = {
        timed([&](int v) { kestrune::installVersion(kVersions[v].isA, prompts); }),
        timed([&](int v) {
            writeMinimalAtomic(raw[v][0], folder + L"\\ET.exe");
            writeMinimalAtomic(raw[v][1], folder + L"\\ETDED.exe");
        }),
    };
    constexpr int kWarmUp = 3;
    std::vector<std::vector<double>> times = interleave(sides, runs, kWarmUp);
    const std::wstring kept = L"\r\rAnciens fichiers conservés : ET.exe.bak, ETDED.exe.bak";
    for (const std::wstring& message : prompts.messages) {
        if (message.size() < kept.size() || message.compare(message.size() - kept.size(), kept.size(), kept) != 0)
            die(L"installVersion did not keep the unknown files");
    }
    kestrune::GameFolder.clear();
    removeFolder(folder);
    return {std::move(times[0]), std::move(times[1])};
}

// The look the window takes once it shows: installedVersion on a folder
// holding version B, the longest case (ET.exe is read against both clients,
// ETDED.exe to its end).
std::vector<double> measureLook(int runs)
{
    const std::wstring folder = tempFolder(L"kestrune-bench-look");
    writeMinimal(rawPayload(L"ET_B"), folder + L"\\ET.exe");
    writeMinimal(rawPayload(L"ETDED_B"), folder + L"\\ETDED.exe");
    std::vector<double> times;
    for (int round = -3; round < runs; ++round) {
        const double start = now();
        const kestrune::InstalledVersion version = kestrune::installedVersion(folder);
        const double elapsed = now() - start;
        if (version != kestrune::InstalledVersion::B)
            die(L"installedVersion did not recognise version B");
        if (round >= 0)
            times.push_back(elapsed);
    }
    removeFolder(folder);
    return times;
}

// ---------------------------------------------------------------------------
// b. Memory, in fresh processes: the program switches once and ends, so the
// growth that matters is that of the first switch after start.

const char* privateBytesField = "";

SIZE_T privateBytes()
{
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    if (!::GetProcessMemoryInfo(::GetCurrentProcess(),
                                reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                sizeof counters))
        die(L"GetProcessMemoryInfo");
    // Wine 8 leaves PrivateUsage at 0 and fills PagefileUsage, which Windows
    // documents as the same figure for a process (its commit charge).
    if (counters.PrivateUsage == 0) {
        privateBytesField = "PagefileUsage";
        return counters.PagefileUsage;
    }
    privateBytesField = "PrivateUsage";
    return counters.PrivateUsage;
}

int measureOneSwitchFromStart(const std::wstring& folder)
{
    kestrune::GameFolder = folder;
    RecordingPrompts prompts;
    prompts.messages.reserve(4);
    const SIZE_T before = privateBytes();
    kestrune::installVersion(true, prompts);
    const SIZE_T afterFirst = privateBytes();
    kestrune::installVersion(false, prompts);
    const SIZE_T afterSecond = privateBytes();
    if (prompts.messages.size() != 2)
        die(L"installVersion did not install");
    std::printf("%lld %lld %lld %s\n", static_cast<long long>(before),
                static_cast<long long>(afterFirst) - static_cast<long long>(before),
                static_cast<long long>(afterSecond) - static_cast<long long>(afterFirst),
                privateBytesField);
    return 0;
}

int memoryChild(const std::wstring& folder)
{
    try {
        return measureOneSwitchFromStart(folder);
    } catch (const kestrune::Error& error) {
        die(L"installVersion failed: " + error.message());
    }
}

std::wstring ownPath()
{
    std::wstring path(MAX_PATH, L'\0');
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), MAX_PATH);
    if (length == 0 || length == MAX_PATH)
        die(L"GetModuleFileNameW");
    path.resize(length);
    return path;
}

// Runs a command line and returns its standard output, waiting 30 s at most.
std::string runAndCapture(std::wstring commandLine)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd, writeEnd;
    if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        die(L"CreatePipe");
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                          nullptr, &startup, &process))
        die(L"cannot start " + commandLine);
    ::CloseHandle(writeEnd);
    ::CloseHandle(process.hThread);
    std::string output;
    char buffer[256];
    DWORD read = 0;
    while (::ReadFile(readEnd, buffer, sizeof buffer, &read, nullptr) && read > 0)
        output.append(buffer, read);
    ::CloseHandle(readEnd);
    if (::WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.hProcess, 1);
        die(L"no end after 30 s: " + commandLine);
    }
    DWORD exitCode = 1;
    ::GetExitCodeProcess(process.hProcess, &exitCode);
    ::CloseHandle(process.hProcess);
    if (exitCode != 0)
        die(L"failed: " + commandLine);
    return output;
}

struct MemoryFigures {
    std::vector<double> first;   // bytes
    std::vector<double> second;  // bytes
    double baseline = 0;         // private bytes before the first switch, median
    std::string field;           // the counter read
};

MemoryFigures measureMemory(int runs)
{
    const std::wstring folder = tempFolder(L"kestrune-bench-memory");
    const std::wstring command = L"\"" + ownPath() + L"\" --memory-child \"" + folder + L"\"";
    MemoryFigures figures;
    std::vector<double> baselines;
    for (int i = 0; i < runs; ++i) {
        long long before = 0, first = 0, second = 0;
        char field[32] = "";
        const std::string line = runAndCapture(command);
        if (std::sscanf(line.c_str(), "%lld %lld %lld %31s", &before, &first, &second, field) != 4 ||
            before <= 0)
            die(L"unexpected output of the memory child");
        figures.field = field;
        baselines.push_back(static_cast<double>(before));
        figures.first.push_back(static_cast<double>(first));
        figures.second.push_back(static_cast<double>(second));
    }
    figures.baseline = stats(baselines).median;
    removeFolder(folder);
    return figures;
}

// ---------------------------------------------------------------------------
// c. Start-up: from CreateProcess until a visible window of the child is on
// the screen.

struct WindowSearch {
    DWORD processId;
    HWND found = nullptr;
};

BOOL CALLBACK findShownWindow(HWND window, LPARAM parameter)
{
    auto* search = reinterpret_cast<WindowSearch*>(parameter);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || !::IsWindowVisible(window))
        return TRUE;
    // A visible window of no size (such as the owner window that carries a
    // program's taskbar button) is not what the player sees.
    RECT rect;
    if (!::GetWindowRect(window, &rect) || rect.right <= rect.left || rect.bottom <= rect.top)
        return TRUE;
    search->found = window;
    return FALSE;
}

struct StartResult {
    std::optional<double> seconds;  // none: no window came
    std::wstring windowClass;
    std::wstring why;
};

constexpr DWORD kWindowWaitMs = 15000;

StartResult timeStartUp(const std::wstring& program)
{
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    const double start = now();
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &process))
        die(L"cannot start " + program);
    ::CloseHandle(process.hThread);

    StartResult result;
    WindowSearch search{process.dwProcessId};
    for (;;) {
        ::EnumWindows(findShownWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            result.seconds = now() - start;
            break;
        }
        // Polls every millisecond, and notices a child that ends windowless.
        if (::WaitForSingleObject(process.hProcess, 1) == WAIT_OBJECT_0) {
            DWORD code = 0;
            ::GetExitCodeProcess(process.hProcess, &code);
            result.why = L"ended with code " + std::to_wstring(code) + L" before any window";
            break;
        }
        if ((now() - start) * 1000 > kWindowWaitMs) {
            result.why = L"no window within " + std::to_wstring(kWindowWaitMs / 1000) + L" s";
            break;
        }
    }

    if (search.found) {
        wchar_t name[64] = L"";
        ::GetClassNameW(search.found, name, 64);
        result.windowClass = name;
        ::PostMessageW(search.found, WM_CLOSE, 0, 0);
    }
    if (::WaitForSingleObject(process.hProcess, 5000) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.hProcess, 1);
        ::WaitForSingleObject(process.hProcess, 5000);
    }
    ::CloseHandle(process.hProcess);
    return result;
}

struct StartFigures {
    std::vector<double> seconds;
    std::wstring windowClass;
    std::wstring failure;  // why a run had no window, when one had none
};

// Start-up of each program, interleaved. A program that showed no window
// will not show one next time either: it is given up after its first
// measured failure rather than waited for again and again.
std::vector<StartFigures> measureStartUp(const std::vector<std::wstring>& programs, int runs)
{
    std::vector<StartFigures> figures(programs.size());
    std::vector<std::function<std::optional<double>()>> sides;
    for (size_t p = 0; p < programs.size(); ++p)
        sides.push_back([&, p]() -> std::optional<double> {
            if (!figures[p].failure.empty())
                return std::nullopt;
            const StartResult result = timeStartUp(programs[p]);
            if (!result.seconds) {
                figures[p].failure = result.why;
                return std::nullopt;
            }
            figures[p].windowClass = result.windowClass;
            return result.seconds;
        });
    constexpr int kWarmUp = 2;
    std::vector<std::vector<double>> times = interleave(sides, runs, kWarmUp);
    for (size_t p = 0; p < programs.size(); ++p)
        figures[p].seconds = std::move(times[p]);
    return figures;
}

// ---------------------------------------------------------------------------
// The table

void printRow(const char* measure, const std::string& ours, const std::string& reference,
              const std::string& ratio, const char* target, const char* verdict)
{
    std::printf("%-44s %12s %12s %7s %11s  %s\n", measure, ours.c_str(), reference.c_str(),
                ratio.c_str(), target, verdict);
}

std::string format(const char* pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

struct Programs {
    std::wstring app;        // kestrune.exe
    std::wstring reference;  // one empty window
    std::wstring loaded;     // the same, importing and carrying what kestrune.exe does
};

int bench(const Programs& programs, int runs, std::optional<double> releaseSize,
          std::optional<double> payloadSize)
{
    std::printf("kestrune_bench: %d runs per figure, medians, sides interleaved\n\n", runs);
    std::fflush(stdout);
    const SwitchFigures switching = measureSwitch(runs);
    const UnknownSwitchFigures overUnknown = measureSwitchOverUnknown(runs);
    const std::vector<double> looks = measureLook(runs);
    const MemoryFigures memory = measureMemory(runs);
    std::vector<std::wstring> startPrograms = {programs.app, programs.reference};
    if (!programs.loaded.empty())
        startPrograms.push_back(programs.loaded);
    const std::vector<StartFigures> startUp = measureStartUp(startPrograms, runs);

    printRow("measure", "kestrune", "reference", "ratio", "target", "result");
    printRow("-------", "--------", "---------", "-----", "------", "------");

    // The reference is the least that replaces a file all or nothing: a
    // temporary file and a rename.
    const Stats ours = stats(switching.ours), inPlace = stats(switching.reference),
                atomic = stats(switching.atomicReference);
    const double switchRatio = ours.median / atomic.median;
    printRow("a. switch: ET.exe + ETDED.exe", format("%.2f ms", ours.median * 1000),
             format("%.2f ms", atomic.median * 1000), format("%.3f", switchRatio), "<= 1.10",
             switchRatio <= 1.10 ? "met" : "MISSED");
    printRow("   reference writing in place", format("%.2f ms", inPlace.median * 1000),
             format("%.2f ms", atomic.median * 1000),
             format("%.3f", inPlace.median / atomic.median), "-", "(for comparison)");
    const Stats unknownOurs = stats(overUnknown.ours),
                unknownAtomic = stats(overUnknown.atomicReference);
    printRow("   switch over unknown files, 2 backups", format("%.2f ms", unknownOurs.median * 1000),
             format("%.2f ms", unknownAtomic.median * 1000),
             format("%.3f", unknownOurs.median / unknownAtomic.median), "-", "(for comparison)");
    const Stats look = stats(looks);
    printRow("e. look: installedVersion, folder holds B", format("%.2f ms", look.median * 1000), "-",
             "-", "-", "");

    const Stats first = stats(memory.first), second = stats(memory.second);
    printRow("b. private bytes, first switch", format("%+.1f KiB", first.median / 1024), "-", "-",
             "< 256 KiB", first.median < 256 * 1024 ? "met" : "MISSED");
    printRow("   private bytes, second switch", format("%+.1f KiB", second.median / 1024), "-", "-",
             "-", "");

    auto startCell = [](const StartFigures& f) {
        return f.seconds.empty() ? std::string("no window")
                                 : format("%.1f ms", stats(f.seconds).median * 1000);
    };
    const StartFigures& app = startUp[0];
    const StartFigures& reference = startUp[1];
    const bool measured = !app.seconds.empty() && !reference.seconds.empty();
    const double startRatio =
        measured ? stats(app.seconds).median / stats(reference.seconds).median : 0;
    printRow("c. start-up to visible window", startCell(app), startCell(reference),
             measured ? format("%.3f", startRatio) : "-", "<= 1.20",
             !measured ? "NOT MEASURED" : startRatio <= 1.20 ? "met" : "MISSED");
    if (startUp.size() > 2) {
        const StartFigures& loaded = startUp[2];
        const bool both = !loaded.seconds.empty() && !reference.seconds.empty();
        printRow("   reference + kestrune's imports, payloads", startCell(loaded),
                 startCell(reference),
                 both ? format("%.3f", stats(loaded.seconds).median /
                                           stats(reference.seconds).median)
                      : "-",
                 "-", "(for comparison)");
    }

    if (releaseSize && payloadSize) {
        const double code = *releaseSize - *payloadSize;
        printRow("d. release exe less payloads", format("%.1f KiB", code / 1024), "-", "-",
                 "<= 160 KiB", code <= 160 * 1024 ? "met" : "MISSED");
    }

    std::printf("\nspread (min - max):\n");
    std::printf("  a. kestrune %.2f - %.2f ms, reference (rename) %.2f - %.2f ms, in place %.2f - %.2f ms\n",
                ours.min * 1000, ours.max * 1000, atomic.min * 1000, atomic.max * 1000,
                inPlace.min * 1000, inPlace.max * 1000);
    std::printf("     over unknown files: kestrune %.2f - %.2f ms, reference (rename) %.2f - %.2f ms\n",
                unknownOurs.min * 1000, unknownOurs.max * 1000, unknownAtomic.min * 1000,
                unknownAtomic.max * 1000);
    std::printf("  e. look %.2f - %.2f ms\n", look.min * 1000, look.max * 1000);
    std::printf("  b. first switch %+.1f - %+.1f KiB, second %+.1f - %+.1f KiB; "
                "private bytes before the first switch %.0f KiB (%s)\n",
                first.min / 1024, first.max / 1024, second.min / 1024, second.max / 1024,
                memory.baseline / 1024, memory.field.c_str());
    const char* names[] = {"kestrune", "reference", "reference + imports, payloads"};
    for (size_t p = 0; p < startUp.size(); ++p) {
        const StartFigures& f = startUp[p];
        if (!f.seconds.empty()) {
            const Stats st = stats(f.seconds);
            std::printf("  c. %s %.1f - %.1f ms (%zu runs, window class %s)\n", names[p],
                        st.min * 1000, st.max * 1000, f.seconds.size(),
                        narrow(f.windowClass).c_str());
        }
        if (!f.failure.empty())
            std::printf("  c. %s: %s\n", names[p], narrow(f.failure).c_str());
    }
    if (releaseSize && payloadSize)
        std::printf("  d. release exe %.0f bytes, payloads %.0f bytes\n", *releaseSize,
                    *payloadSize);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    Programs programs;
    int runs = 31;
    std::optional<double> releaseSize, payloadSize;
    for (int i = 1; i < argc; ++i) {
        const std::wstring option = argv[i];
        if (i + 1 >= argc)
            die(L"missing value after " + option);
        const wchar_t* value = argv[++i];
        if (option == L"--memory-child")
            return memoryChild(value);
        // Whether a child's window reaches the screen at all: now and then
        // Wine's desktop comes up without its display driver, and then every
        // window fails until the Wine server restarts (scripts/bench.sh).
        if (option == L"--check-display") {
            const StartResult result = timeStartUp(value);
            if (!result.seconds)
                std::printf("no window from %ls: %ls\n", value, result.why.c_str());
            return result.seconds ? 0 : 3;
        }
        if (option == L"--app")
            programs.app = value;
        else if (option == L"--reference")
            programs.reference = value;
        else if (option == L"--reference-loaded")
            programs.loaded = value;
        else if (option == L"--runs")
            runs = std::max(15, _wtoi(value));
        else if (option == L"--release-size")
            releaseSize = _wtof(value);
        else if (option == L"--payload-size")
            payloadSize = _wtof(value);
        else
            die(L"unknown option " + option);
    }
    if (programs.app.empty() || programs.reference.empty())
        die(L"usage: kestrune_bench --app EXE --reference EXE [--reference-loaded EXE] "
            L"[--runs N] [--release-size BYTES --payload-size BYTES]");
    try {
        return bench(programs, runs, releaseSize, payloadSize);
    } catch (const kestrune::Error& error) {
        die(L"installVersion failed: " + error.message());
    }
}
