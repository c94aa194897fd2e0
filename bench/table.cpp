#include "table.h"

#include "bench_support.h"
#include "memory_figures.h"
#include "start_up_figures.h"
#include "switch_figures.h"

#include <cstdio>
#include <vector>

namespace bench {

namespace {

// The targets: a switch at most 1.05 of the reference that keeps the same
// promises, a start-up at most 1.10 of one empty window's, the release at
// most 336 KiB beyond its payloads; b. within 256 KiB.
constexpr double kSwitchTarget = 1.05;
constexpr double kStartUpTarget = 1.10;
constexpr double kCodeTargetKiB = 336;
constexpr double kMemoryTargetKiB = 256;
// Start-up's ratio is taken until its 95 % interval is at most this wide:
// enough to tell 1.10 from 1.08 or 1.12.
constexpr double kStartUpWidth = 0.04;

void printRow(const char* measure, const std::string& ours, const std::string& reference,
              const std::string& ratio, const std::string& pairs, const char* target,
              const char* verdict)
{
    std::printf("%-46s %10s %10s %-22s %5s %10s  %s\n", measure, ours.c_str(), reference.c_str(),
                ratio.c_str(), pairs.c_str(), target, verdict);
}

// pattern must hold exactly one conversion for a double. Text beyond 63 characters is cut off.
std::string format(const char* pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string milliseconds(double seconds) { return format("%.2f ms", seconds * 1000); }

std::string ratioCell(const Ratio& ratio)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f [%.3f, %.3f]", ratio.median, ratio.low, ratio.high);
    return text;
}

// A target is met when the whole interval is within it, missed when the
// whole interval is beyond it; otherwise this run does not decide.
const char* verdictOf(const Ratio& ratio, double target)
{
    return ratio.high <= target ? "met" : ratio.low > target ? "MISSED" : "not decided";
}

// A row of a side against another: their medians, and the ratio pair by pair.
void printRatioRow(const char* measure, const Times& side, const Times& reference,
                   const std::string& cellSide, const std::string& cellReference,
                   const char* target, const char* verdict)
{
    const Ratio ratio = pairedRatio(side, reference);
    printRow(measure, cellSide, cellReference, ratio.pairs ? ratioCell(ratio) : "-",
             std::to_string(ratio.pairs), target, verdict);
}

void printSwitchRow(const char* measure, const Times& side, const Times& reference,
                    const char* target = "-", const char* verdict = "(for comparison)")
{
    printRatioRow(measure, side, reference, milliseconds(stats(side).median),
                  milliseconds(stats(reference).median), target, verdict);
}

// A figure with a target on its ratio: the row, its verdict from the interval.
void printTargetRow(const char* measure, const Times& side, const Times& reference,
                    double target)
{
    printSwitchRow(measure, side, reference, format("<= %.2f", target).c_str(),
                   verdictOf(pairedRatio(side, reference), target));
}

// The reference is the least program that does the same job keeping the
// same promises: the folder opened once, locked by its final path and listed
// once; each file looked at, then replaced all or nothing. Each row below it
// drops one more promise (the last two only where they were measured).
void printSwitchFigure(const char* measure, const SwitchFigures& f)
{
    printTargetRow(measure, f.ours, f.reference, kSwitchTarget);
    printSwitchRow("   kestrune against the ref. w/o lock, listing", f.ours, f.wholeJob);
    printSwitchRow("   reference without the listing", f.withoutListing, f.reference);
    printSwitchRow("   reference without lock nor listing", f.wholeJob, f.reference);
    if (!f.throughRename.empty())
        printSwitchRow("   reference without lock, listing nor look", f.throughRename,
                       f.reference);
    if (!f.inPlace.empty())
        printSwitchRow("   reference writing in place", f.inPlace, f.reference);
}

std::string spread(const Times& times)
{
    const Stats s = stats(times);
    char text[64];
    std::snprintf(text, sizeof text, "%.2f - %.2f ms", s.min * 1000, s.max * 1000);
    return text;
}

bool anyTime(const Times& times)
{
    for (const std::optional<double>& time : times) {
        if (time)
            return true;
    }
    return false;
}

}  // namespace

int measureAndPrint(const Programs& programs, Runs runs, std::optional<double> releaseSize,
                    std::optional<double> payloadSize)
{
    std::printf("kestrune_bench: %d rounds of each switch figure, %d of b. and e.; c. from %d "
                "rounds until its interval is %.2f wide, %.0f s at most; sides interleaved; "
                "ratios pair by pair, their median [95 %% interval]\n\n",
                runs.switches, runs.others, runs.others, kStartUpWidth, runs.startUpSeconds);
    std::fflush(stdout);
    const SwitchFigures switching = measureSwitch(runs.switches);
    const SwitchFigures overUnknown = measureSwitchOverUnknown(runs.switches);
    const Times looks = measureLook(runs.others);
    const MemoryFigures memory = measureMemory(runs.others);
    std::vector<std::wstring> startPrograms = {programs.app, programs.reference};
    if (!programs.loaded.empty())
        startPrograms.push_back(programs.loaded);
    const double startUpBegan = now();
    const std::vector<StartFigures> startUp =
        measureStartUp(startPrograms, {runs.others, kStartUpWidth, runs.startUpSeconds});
    const double startUpSeconds = now() - startUpBegan;

    printRow("measure", "kestrune", "reference", "ratio [95 % interval]", "pairs", "target",
             "result");
    printRow("-------", "--------", "---------", "---------------------", "-----", "------",
             "------");

    printSwitchFigure("a. switch: ET.exe + ETDED.exe", switching);
    printSwitchFigure("a. switch over unknown files, 2 backups", overUnknown);
    const Stats look = stats(looks);
    printRow("e. look: installedVersion, folder holds B", milliseconds(look.median), "-", "-",
             "-", "-", "");

    const Stats first = stats(memory.first), second = stats(memory.second);
    printRow("b. private bytes, first switch", format("%+.1f KiB", first.median / 1024), "-", "-",
             "-", format("< %.0f KiB", kMemoryTargetKiB).c_str(),
             first.median < kMemoryTargetKiB * 1024 ? "met" : "MISSED");
    printRow("   private bytes, second switch", format("%+.1f KiB", second.median / 1024), "-",
             "-", "-", "-", "");

    auto startCell = [](const StartFigures& f) {
        return anyTime(f.seconds) ? format("%.1f ms", stats(f.seconds).median * 1000)
                                  : std::string("no window");
    };
    const StartFigures& app = startUp[0];
    const StartFigures& reference = startUp[1];
    const Ratio startRatio = pairedRatio(app.seconds, reference.seconds);
    printRatioRow("c. start-up to visible window", app.seconds, reference.seconds, startCell(app),
                  startCell(reference), format("<= %.2f", kStartUpTarget).c_str(),
                  startRatio.pairs ? verdictOf(startRatio, kStartUpTarget) : "NOT MEASURED");
    if (startUp.size() > 2)
        printRatioRow("   reference + kestrune's imports, payloads", startUp[2].seconds,
                      reference.seconds, startCell(startUp[2]), startCell(reference), "-",
                      "(for comparison)");

    if (releaseSize && payloadSize) {
        const double code = *releaseSize - *payloadSize;
        printRow("d. release exe less payloads", format("%.1f KiB", code / 1024), "-", "-", "-",
                 format("<= %.0f KiB", kCodeTargetKiB).c_str(),
                 code <= kCodeTargetKiB * 1024 ? "met" : "MISSED");
    }

    std::printf("\nspread (min - max):\n");
    std::printf("  a. kestrune %s, reference %s, without the listing %s, without lock nor "
                "listing %s, nor look %s, in place %s\n",
                spread(switching.ours).c_str(), spread(switching.reference).c_str(),
                spread(switching.withoutListing).c_str(), spread(switching.wholeJob).c_str(),
                spread(switching.throughRename).c_str(), spread(switching.inPlace).c_str());
    std::printf("     over unknown files: kestrune %s, reference %s, without the listing %s, "
                "without lock nor listing %s\n",
                spread(overUnknown.ours).c_str(), spread(overUnknown.reference).c_str(),
                spread(overUnknown.withoutListing).c_str(), spread(overUnknown.wholeJob).c_str());
    std::printf("  e. look %s\n", spread(looks).c_str());
    std::printf("  b. first switch %+.1f - %+.1f KiB, second %+.1f - %+.1f KiB; "
                "private bytes before the first switch %.0f KiB (%s)\n",
                first.min / 1024, first.max / 1024, second.min / 1024, second.max / 1024,
                memory.baseline / 1024, memory.field.c_str());
    std::printf("  c. %zu rounds in %.0f s, the interval %.3f wide%s\n", startRatio.pairs,
                startUpSeconds, startRatio.high - startRatio.low,
                startRatio.high - startRatio.low <= kStartUpWidth ? ""
                                                                  : " (not narrow enough in time)");
    const char* names[] = {"kestrune", "reference", "reference + imports, payloads"};
    for (size_t p = 0; p < startUp.size(); ++p) {
        const StartFigures& f = startUp[p];
        if (anyTime(f.seconds)) {
            const Stats st = stats(f.seconds);
            std::printf("  c. %s %.1f - %.1f ms (window class %s)\n", names[p], st.min * 1000,
                        st.max * 1000, narrow(f.windowClass).c_str());
        }
        if (!f.failure.empty())
            std::printf("  c. %s: %s\n", names[p], narrow(f.failure).c_str());
    }
    if (releaseSize && payloadSize)
        std::printf("  d. release exe %.0f bytes, payloads %.0f bytes\n", *releaseSize,
                    *payloadSize);
    return 0;
}

}  // namespace bench
