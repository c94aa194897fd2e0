// c. Start-up: from CreateProcess until a visible window of the child is on
// the screen.
#pragma once

#include "bench_support.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace bench {

struct StartResult {
    std::optional<double> seconds;  // none: no window came
    std::wstring windowClass;
    std::wstring why;
};

// One start of the program, its window closed again once it shows.
StartResult timeStartUp(const std::wstring& program);

struct StartFigures {
    Times seconds;  // round by round, the programs' rounds aligned
    std::wstring windowClass;
    std::wstring failure;  // why a run had no window, when one had none
};

// How many rounds start-up takes: at least least, then more until the 95 %
// interval of the first program's ratio to the second's is at most width
// wide, or seconds have passed since the first round.
struct StartUpRounds {
    int least;
    double width;
    double seconds;
};

// Start-up of each program, interleaved. A program that showed no window
// will not show one next time either: it is given up after its first
// measured failure rather than waited for again and again.
std::vector<StartFigures> measureStartUp(const std::vector<std::wstring>& programs,
                                         const StartUpRounds& rounds);

}  // namespace bench
