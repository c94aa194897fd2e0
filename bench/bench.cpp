// kestrune_bench: the figures of docs/performance.md, the sides of each
// comparison interleaved round by round, each ratio the median of the ratios
// pair by pair with its 95 % interval, printed as one table. Each figure's
// code is in its own file: switch_figures (a., e.), reference_writers (a.'s
// references), memory_figures (b.), start_up_figures (c.), table (the
// printing, d.). Run through scripts/bench.sh, which builds everything, makes
// a Wine prefix and passes the paths and sizes below.
//
//   kestrune_bench --app KESTRUNE.EXE --reference MINIMAL_WINDOW.EXE
//                  [--reference-loaded MINIMAL_WINDOW_LOADED.EXE]
//                  [--switch-runs N] [--runs N] [--start-up-seconds N]
//                  [--release-size BYTES --payload-size BYTES]
//   kestrune_bench --memory-child FOLDER     (one process of figure b.)
//   kestrune_bench --check-display PROGRAM   (exit 0 when its window shows)
#include "bench_support.h"
#include "error.h"
#include "memory_figures.h"
#include "start_up_figures.h"
#include "table.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {
// Enough pairs for a.'s interval to be well under 0.04 wide on a quiet
// machine, the whole benchmark within about 5 minutes.
constexpr int kDefaultSwitchRuns = 601;
// c. goes on until its interval is narrow enough, this long at most: what is
// left of the 5 minutes after the rest.
constexpr double kDefaultStartUpSeconds = 180;
}

int wmain(int argc, wchar_t** argv)
{
    using namespace bench;
    Programs programs;
    Runs runs{kDefaultSwitchRuns, 31, kDefaultStartUpSeconds};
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
        else if (option == L"--switch-runs")
            runs.switches = std::max(15, _wtoi(value));
        else if (option == L"--runs")
            runs.others = std::max(15, _wtoi(value));
        else if (option == L"--start-up-seconds")
            runs.startUpSeconds = std::max(0, _wtoi(value));
        else if (option == L"--release-size")
            releaseSize = _wtof(value);
        else if (option == L"--payload-size")
            payloadSize = _wtof(value);
        else
            die(L"unknown option " + option);
    }
    if (programs.app.empty() || programs.reference.empty())
        die(L"usage: kestrune_bench --app EXE --reference EXE [--reference-loaded EXE] "
            L"[--switch-runs N] [--runs N] [--start-up-seconds N] "
            L"[--release-size BYTES --payload-size BYTES]");
    try {
        return bench::measureAndPrint(programs, runs, releaseSize, payloadSize);
    } catch (const kestrune::Error& error) {
        die(L"installVersion failed: " + error.message());
    }
}
