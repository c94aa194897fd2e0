// The benchmark's one table: every figure measured, then printed with its
// reference, ratio and target, and the spread of each below it.
#pragma once

#include <optional>
#include <string>

namespace bench {

struct Programs {
    std::wstring app;        // kestrune.exe
    std::wstring reference;  // one empty window
    std::wstring loaded;     // the same, importing and carrying what kestrune.exe does
};

int measureAndPrint(const Programs& programs, int runs, std::optional<double> releaseSize,
                    std::optional<double> payloadSize);

}  // namespace bench
