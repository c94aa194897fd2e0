// a. What a switch costs, against the reference writers, and e. what the
// look at the installed version costs.
#pragma once

#include <vector>

namespace bench {

struct SwitchFigures {
    // Seconds per switch of both executables.
    std::vector<double> ours;
    std::vector<double> reference;     // the target's: the whole job under a folder's mutex
    std::vector<double> wholeJob;      // the same without the mutex
    std::vector<double> throughRename;
    std::vector<double> inPlace;
};
// Over the version that is not in the folder: no backup to make.
SwitchFigures measureSwitch(int runs);
// Over executables the program does not carry, kept first: ours, reference
// and wholeJob.
SwitchFigures measureSwitchOverUnknown(int runs);

// installedVersion on a folder holding version B, in seconds.
std::vector<double> measureLook(int runs);

}  // namespace bench
