// The benchmark's one table: every figure measured, then printed with its
// reference, its ratio pair by pair with the ratio's 95 % interval, and its
// target, and the spread of each side below it.
#pragma once

#include <optional>
#include <string>

namespace bench {

struct Programs {
    std::wstring app;        // kestrune.exe
    std::wstring reference;  // one empty window
    std::wstring loaded;     // the same, importing and carrying what kestrune.exe does
};

// How many measured rounds each kind of figure takes.
struct Runs {
    int switches;  // a., each of its two folders
    int others;    // b. and e.; c. at least
    // c. goes on until its interval is narrow enough (table.cpp), this long
    // at most.
    double startUpSeconds;
};

int measureAndPrint(const Programs& programs, Runs runs, std::optional<double> releaseSize,
                    std::optional<double> payloadSize);

}  // namespace bench
