// How long the tests wait, all in one place. A wait for a step returns as
// soon as its condition holds: its bound only decides how long a broken run
// takes to say so. The bounds are sized for a loaded shared machine and for
// an emulated 32-bit Wine, several times slower than a quiet one; no test
// asserts anything about speed.
#pragma once

#include <windows.h>

namespace kestrune::test::bounds {

// A window, a box or a dialog showing up or going away, a process ending, a
// line of output, a message answered, a shell command done.
constexpr DWORD kStepMs = 60000;

// "Nothing happens" (the program does not end by itself): looked at this long,
// and only once the program has answered a message sent to its window, so
// that whatever it was asked to do before has been done.
constexpr DWORD kNothingHappensMs = 300;

// What the program promises the player while a switch waits, far above what
// it needs: a message sent to its window is answered within this (Windows
// draws a window that answers nothing for 5 s as "not responding")...
constexpr DWORD kAnsweredWhileWaitingMs = 1000;
// ... and, closed then, it ends within this, having written nothing.
constexpr DWORD kEndsOnCloseWhileWaitingMs = 2000;
// How long a test holds a file or the folder's lock for a switch to wait it
// out: beyond the half second after which the caption says it, and well
// within the switch's own patience (about 5 s for a file, 10 s for the lock),
// as end_to_end/switch_waits_gui_tests.cpp checks at compile time against
// core/switch/switch_waits.h.
constexpr DWORD kBriefHoldMs = 3000;

// A helper holding a file for a test gives it up by itself after this, should
// the test never tell it to: longer than any test may run.
constexpr DWORD kHeldFileMs = 20 * 60000;

// The kill test gives up with a message past this wall time, well before its
// own ctest timeout (tests/CMakeLists.txt) would end it without one.
#ifndef KESTRUNE_KILL_TEST_TIMEOUT
#define KESTRUNE_KILL_TEST_TIMEOUT 3600
#endif
constexpr double kKillTestSeconds = KESTRUNE_KILL_TEST_TIMEOUT - 600;

// A transient failure to start a helper process (a loaded Wine server) is
// retried this many times, this long apart.
constexpr int kStartAttempts = 5;
constexpr DWORD kStartRetryMs = 500;

}  // namespace kestrune::test::bounds
