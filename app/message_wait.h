// Waiting on the window's thread without leaving the windows unanswered: for
// the elevated copy to end, for the switch's thread to end. A blocking wait
// would leave a white window that Windows, after 5 s, draws as "not
// responding" and offers to end.
#pragma once

#include <windows.h>

namespace kestrune {

// Returns once object (a process, a thread) is signalled, having dispatched
// every message of this thread meanwhile: painting, moves, messages sent by
// other programs. A quit request that arrives meanwhile is put back for the
// message loop. Throws with the system's text should the wait itself fail.
void waitDispatchingMessages(HANDLE object);

}  // namespace kestrune
