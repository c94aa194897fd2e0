// What every figure of the benchmark uses: failing loudly, the clock,
// medians, ratios pair by pair with their intervals, scratch folders,
// interleaved sides and child processes.
#pragma once

#include "prompts.h"

#include <windows.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// Prints what failed with the last system error and ends the benchmark.
[[noreturn]] void die(const std::wstring& what);

// Seconds, from the performance counter.
double now();

struct Stats {
    double median;
    double min;
    double max;
};
Stats stats(std::vector<double> values);

// One side's times in seconds, round by round: none for a round in which
// the side gave no time.
using Times = std::vector<std::optional<double>>;
Stats stats(const Times& times);

// A side against another, from the rounds that timed both: the median of
// the ratios pair by pair, and its 95 % interval from the order statistics
// of the median (distribution-free: the number of ratios below the true
// median is binomial with p = 1/2). One round's disk, cache and load weigh
// on both sides of its pair alike, and the ratio cancels most of them.
struct Ratio {
    double median;
    double low;
    double high;
    size_t pairs;
};
Ratio pairedRatio(const Times& side, const Times& reference);

// What installVersion asks of the user: nothing to answer here, since the
// folder is always configured; the success message is only recorded.
class RecordingPrompts final : public kestrune::Prompts {
public:
    std::vector<std::wstring> messages;
    int dialogs = 0;
    void showMessage(const std::wstring& text) override { messages.push_back(text); }
    std::optional<std::wstring> chooseFile(const std::wstring&) override
    {
        ++dialogs;
        return std::nullopt;
    }
    bool askYesNo(const std::wstring&) override { return false; }
};

// A folder of this process under %TEMP%, and its removal with the files the
// figures leave there.
std::wstring tempFolder(const wchar_t* stem);
void removeFolder(const std::wstring& folder);

std::vector<std::byte> readFile(const std::wstring& path);

// Runs each side once per round, the first side of a round moving on by one
// each time, so that no side always follows the same other one (disk and
// cache state, the Wine server's work). The first rounds only warm up. A
// side that gives no time has none in that round. After the runs measured
// rounds, more follow one by one until enough, given the times so far, says
// there are enough; with no enough, runs is all.
using Side = std::function<std::optional<double>()>;
using Enough = std::function<bool(const std::vector<Times>&)>;
std::vector<Times> interleave(const std::vector<Side>& sides, int runs, int warmUp,
                              const Enough& enough = {});

std::wstring ownPath();
// CreateProcessW on commandLine. Now and then Wine refuses one start
// (ERROR_INTERNAL_ERROR) and takes the next: a refused start is said and
// tried again, three tries at most, then ends the benchmark.
// started: the clock just before the try that started it.
PROCESS_INFORMATION startProcess(std::wstring& commandLine, const STARTUPINFOW& startup,
                                 bool inheritHandles, double* started = nullptr);
// Runs a command line and returns its standard output, waiting 30 s at most;
// a failure or a non-zero exit code ends the benchmark.
std::string runAndCapture(std::wstring commandLine);

// ASCII only, '?' for the rest: for window classes and messages.
std::string narrow(const std::wstring& text);

}  // namespace bench
