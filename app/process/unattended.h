// Whether anybody can see what the program shows: a scheduled task run
// whether the user is logged on or not, or a service, runs in a window
// station that is not visible, where a box waits for ever.
#pragma once

namespace kestrune {

// True when the process's window station is not visible (a box or a window
// there can never be answered). A station whose flags cannot be read is
// taken as visible: the ordinary run, as before.
bool nobodyCanAnswer();

}  // namespace kestrune
