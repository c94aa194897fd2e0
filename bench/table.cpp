/*
 * Runs the measurements one after another, then prints a table of medians with ratios and
 * verdicts, followed by the spread of each figure. Times arrive in seconds and sizes in bytes;
 * they are turned into milliseconds and KiB only when printed, so verdicts use the unrounded
 * values. The start-up results are found by position, which ties the list of programs, the rows
 * and the names in the spread to one order. The sizes of the release executable are optional, and
 * their lines are left out unless both are given.
 */
#include "table.h"

#include "bench_support.h"
#include "memory_figures.h"
#include "start_up_figures.h"
#include "switch_figures.h"

#include <cstdio>
#include <vector>

namespace bench {

namespace {

void printRow(const char* measure, const std::string& ours, const std::string& reference,
              const std::string& ratio, const char* target, const char* verdict)
{
    // The widths are minimums: a longer text is printed whole and pushes the rest of its row to
    // the right.
    std::printf("%-44s %12s %12s %7s %11s  %s\n", measure, ours.c_str(), reference.c_str(),
                ratio.c_str(), target, verdict);
}

// pattern must hold exactly one conversion for a double. Text beyond 63 characters is cut off.
std::string format(const char* pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string milliseconds(double seconds) { return format("%.2f ms", seconds * 1000); }

// A row of figure a. for comparison: its median against the reference's.
void printComparison(const char* measure, const Stats& side, const Stats& reference)
{
    // A ratio above 1 means the side is slower: 12 ms against 10 ms prints 1.200.
    printRow(measure, milliseconds(side.median), milliseconds(reference.median),
             format("%.3f", side.median / reference.median), "-", "(for comparison)");
}

}  // namespace

int measureAndPrint(const Programs& programs, int runs, std::optional<double> releaseSize,
                    std::optional<double> payloadSize)
{
    std::printf("kestrune_bench: %d runs per figure, medians, sides interleaved\n\n", runs);
    // The measurements take a while, and without the flush the heading could sit in the buffer
    // until they end when output goes to a file or pipe.
    std::fflush(stdout);
    const SwitchFigures switching = measureSwitch(runs);
    const SwitchFigures overUnknown = measureSwitchOverUnknown(runs);
    const std::vector<double> looks = measureLook(runs);
    const MemoryFigures memory = measureMemory(runs);
    // The order matters: 0 is the app, 1 the reference and 2, if given, the loaded reference. The
    // rows and names[] below index by it.
    std::vector<std::wstring> startPrograms = {programs.app, programs.reference};
    if (!programs.loaded.empty())
        startPrograms.push_back(programs.loaded);
    const std::vector<StartFigures> startUp = measureStartUp(startPrograms, runs);

    printRow("measure", "kestrune", "reference", "ratio", "target", "result");
    printRow("-------", "--------", "---------", "-----", "------", "------");

    // The reference is the least program that does the same job with the
    // same guarantee: under a folder's mutex, it looks at the file it
    // replaces, then replaces it all or nothing.
    const Stats ours = stats(switching.ours), switchReference = stats(switching.reference),
                wholeJob = stats(switching.wholeJob), rename = stats(switching.throughRename),
                inPlace = stats(switching.inPlace);
    // 10.4 ms against 10.0 ms gives 1.040 and is met. A ratio of 1.0502 prints as 1.050 but is
    // MISSED, since the verdict takes the unrounded value.
    const double switchRatio = ours.median / switchReference.median;
    printRow("a. switch: ET.exe + ETDED.exe", milliseconds(ours.median),
             milliseconds(switchReference.median), format("%.3f", switchRatio), "<= 1.05",
             switchRatio <= 1.05 ? "met" : "MISSED");
    // The only row of this group with kestrune in the first column. The next three set one
    // reference against the full one, so their ratios show what the lock, the look and the rename
    // add.
    printComparison("   kestrune against the reference w/o lock", ours, wholeJob);
    printComparison("   reference without the lock", wholeJob, switchReference);
    printComparison("   reference without lock nor look", rename, switchReference);
    printComparison("   reference writing in place", inPlace, switchReference);
    const Stats unknownOurs = stats(overUnknown.ours),
                unknownReference = stats(overUnknown.reference),
                unknownWholeJob = stats(overUnknown.wholeJob);
    // Only three sides are timed over unknown files; the other two lists of overUnknown are empty
    // and are not passed to stats.
    printComparison("   switch over unknown files, 2 backups", unknownOurs, unknownReference);
    printComparison("   the same against the reference w/o lock", unknownOurs, unknownWholeJob);
    const Stats look = stats(looks);
    // No reference and no target, so the row shows the median alone.
    printRow("e. look: installedVersion, folder holds B", milliseconds(look.median), "-", "-",
             "-", "");

    const Stats first = stats(memory.first), second = stats(memory.second);
    // The sign is printed because private bytes can also shrink. The limit is strict: a median of
    // exactly 262144 bytes is MISSED.
    printRow("b. private bytes, first switch", format("%+.1f KiB", first.median / 1024), "-", "-",
             "< 256 KiB", first.median < 256 * 1024 ? "met" : "MISSED");
    printRow("   private bytes, second switch", format("%+.1f KiB", second.median / 1024), "-", "-",
             "-", "");

    // A program that never showed a window has no times, and its cell says so instead of asking
    // stats for the median of nothing.
    auto startCell = [](const StartFigures& f) {
        return f.seconds.empty() ? std::string("no window")
                                 : format("%.1f ms", stats(f.seconds).median * 1000);
    };
    const StartFigures& app = startUp[0];
    const StartFigures& reference = startUp[1];
    const bool measured = !app.seconds.empty() && !reference.seconds.empty();
    // The 0 only fills the variable. The row tests measured first, so it is not printed and cannot
    // pass for a ratio that meets the target.
    const double startRatio =
        measured ? stats(app.seconds).median / stats(reference.seconds).median : 0;
    printRow("c. start-up to visible window", startCell(app), startCell(reference),
             measured ? format("%.3f", startRatio) : "-", "<= 1.20",
             !measured ? "NOT MEASURED" : startRatio <= 1.20 ? "met" : "MISSED");
    // The third entry exists only if programs.loaded was not empty. It has its own check because
    // it can fail while the other two succeed.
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
        // With a release of 1,500,000 bytes and payloads of 1,350,000, code is 150,000 bytes:
        // 146.5 KiB, under the limit of 163,840 bytes.
        const double code = *releaseSize - *payloadSize;
        printRow("d. release exe less payloads", format("%.1f KiB", code / 1024), "-", "-",
                 "<= 160 KiB", code <= 160 * 1024 ? "met" : "MISSED");
    }

    std::printf("\nspread (min - max):\n");
    // The arguments go in pairs of min and max, in the order the text names the sides. A change to
    // one needs the same change to the other, as printf matches them by position only.
    std::printf("  a. kestrune %.2f - %.2f ms, reference (whole job, mutex) %.2f - %.2f ms, "
                "without the mutex %.2f - %.2f ms, without mutex nor look %.2f - %.2f ms, "
                "in place %.2f - %.2f ms\n",
                ours.min * 1000, ours.max * 1000, switchReference.min * 1000,
                switchReference.max * 1000,
                wholeJob.min * 1000, wholeJob.max * 1000, rename.min * 1000, rename.max * 1000,
                inPlace.min * 1000, inPlace.max * 1000);
    std::printf("     over unknown files: kestrune %.2f - %.2f ms, reference (whole job, mutex) "
                "%.2f - %.2f ms, without the mutex %.2f - %.2f ms\n",
                unknownOurs.min * 1000, unknownOurs.max * 1000, unknownReference.min * 1000,
                unknownReference.max * 1000, unknownWholeJob.min * 1000,
                unknownWholeJob.max * 1000);
    std::printf("  e. look %.2f - %.2f ms\n", look.min * 1000, look.max * 1000);
    // The changes carry a sign; the baseline is an absolute amount and has none.
    std::printf("  b. first switch %+.1f - %+.1f KiB, second %+.1f - %+.1f KiB; "
                "private bytes before the first switch %.0f KiB (%s)\n",
                first.min / 1024, first.max / 1024, second.min / 1024, second.max / 1024,
                memory.baseline / 1024, memory.field.c_str());
    // Same order as startPrograms. With two programs the last name is not used.
    const char* names[] = {"kestrune", "reference", "reference + imports, payloads"};
    for (size_t p = 0; p < startUp.size(); ++p) {
        const StartFigures& f = startUp[p];
        if (!f.seconds.empty()) {
            const Stats st = stats(f.seconds);
            std::printf("  c. %s %.1f - %.1f ms (%zu runs, window class %s)\n", names[p],
                        st.min * 1000, st.max * 1000, f.seconds.size(),
                        narrow(f.windowClass).c_str());
        }
        // A separate test, not an else: a program that failed after some good runs gets both its
        // spread and its reason.
        if (!f.failure.empty())
            std::printf("  c. %s: %s\n", names[p], narrow(f.failure).c_str());
    }
    if (releaseSize && payloadSize)
        std::printf("  d. release exe %.0f bytes, payloads %.0f bytes\n", *releaseSize,
                    *payloadSize);
    // A missed target does not change the return value: the verdicts are in the printed table
    // only.
    return 0;
}

}  // namespace bench
