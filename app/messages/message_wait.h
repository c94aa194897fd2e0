// Waiting on the window's thread without leaving the windows unanswered: for
// the elevated copy to end, for the switch's thread to end. A blocking wait
// would leave a white window that Windows, after 5 s, draws as "not
// responding" and offers to end.
#pragma once

#include <windows.h>

namespace kestrune {

// Returns once object (a process, a thread) is signalled, having dispatched
// every message of this thread meanwhile: painting, moves, messages sent by
// other programs, and the player's input, touch and pen included. A quit
// request that arrives meanwhile is put back for the message loop. Throws
// with the system's text should the wait itself fail.
void waitDispatchingMessages(HANDLE object);

// The messages that wake such a wait on Windows major.minor: all of them, as
// QS_ALLINPUT says, and from Windows 8 (6.2) on the touch and pen input too,
// which the Windows 7 headers this program is built with leave out of
// QS_ALLINPUT (a tap on the close box would otherwise wait for some other
// message). Windows 7 refuses the wait with bits it does not know.
DWORD messageWakeMask(DWORD major, DWORD minor);

}  // namespace kestrune
