// a. What a switch costs, against the reference writers, and e. what the
// look at the installed version costs.
#pragma once

#include "bench_support.h"

#include <vector>

namespace bench {

// Each side's seconds per switch of both executables, round by round.
struct SwitchFigures {
    Times ours;
    Times reference;       // the target's: the whole job, keeping the program's promises
    Times withoutListing;  // the same, its lock but no listing of the folder
    Times wholeJob;        // the same without the lock nor the listing
    Times throughRename;   // nor the look
    Times inPlace;
};
// Over the version that is not in the folder: no backup to make.
SwitchFigures measureSwitch(int runs);
// Over executables the program does not carry, kept first: the sides down
// to wholeJob.
SwitchFigures measureSwitchOverUnknown(int runs);

// installedVersion on a folder holding version B, in seconds.
Times measureLook(int runs);

}  // namespace bench
