/*
 * Measures how much memory a process gains from its first switch and from a second one. The parent
 * starts this same program again for each run, and the child prints one line with its baseline,
 * both growths and the name of the counter used. The parent parses that line, so the child's
 * printf and the parent's sscanf must change together.
 */
#include "memory_figures.h"

#include "bench_support.h"
#include "error.h"
#include "folder/game_folder.h"
#include "switch/install.h"

#include <windows.h>
#include <psapi.h>

#include <cstdio>

namespace bench {

namespace {

// Set by privateBytes on each call, so it must be called before this is printed.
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
    // Reserved before the baseline is taken, so that the list's own storage does not count as
    // growth.
    prompts.messages.reserve(4);
    const SIZE_T before = privateBytes();
    kestrune::installVersion(true, kestrune::GameFolder, prompts);
    const SIZE_T afterFirst = privateBytes();
    kestrune::installVersion(false, kestrune::GameFolder, prompts);
    const SIZE_T afterSecond = privateBytes();
    // Each switch is expected to leave one message; any other total means the figures do not
    // describe two completed switches.
    if (prompts.messages.size() != 2)
        die(L"installVersion did not install");
    // The sizes are unsigned, so they are converted before subtracting: a fall from 1000 to 900
    // prints -100 instead of wrapping to a huge number.
    std::printf("%lld %lld %lld %s\n", static_cast<long long>(before),
                static_cast<long long>(afterFirst) - static_cast<long long>(before),
                static_cast<long long>(afterSecond) - static_cast<long long>(afterFirst),
                privateBytesField);
    return 0;
}

}  // namespace

int memoryChild(const std::wstring& folder)
{
    try {
        return measureOneSwitchFromStart(folder);
    } catch (const kestrune::Error& error) {
        die(L"installVersion failed: " + error.message());
    }
}

MemoryFigures measureMemory(int runs)
{
    const std::wstring folder = tempFolder(L"kestrune-bench-memory");
    const std::wstring command = L"\"" + ownPath() + L"\" --memory-child \"" + folder + L"\"";
    MemoryFigures figures;
    std::vector<double> baselines;
    // A new process per run gives every first switch a fresh start, untouched by memory that
    // earlier runs kept.
    for (int i = 0; i < runs; ++i) {
        long long before = 0, first = 0, second = 0;
        char field[32] = "";
        const std::string line = runAndCapture(command);
        // The limit of 31 leaves room for the terminating zero in the 32 characters of field.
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

}  // namespace bench
