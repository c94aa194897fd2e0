#include "process/internal_failure.h"

#include "exit_code.h"

#include <windows.h>

#include <csignal>
#include <cstdlib>

namespace kestrune {

namespace {

[[noreturn]] void endNow()
{
    // Nothing of ours runs any more: no destructor, no atexit, no DLL
    // detach, in a process whose state is not to be trusted.
    ::TerminateProcess(::GetCurrentProcess(), exit_code::kInternalFailure);
    ::ExitProcess(exit_code::kInternalFailure);  // never reached
}

extern "C" void onAbort(int) { endNow(); }

}  // namespace

void endInternalFailuresQuietly()
{
    // abort() tells of itself on the standard error rather than in a box,
    // then raises SIGABRT, which ends here before its own exit code.
    _set_error_mode(_OUT_TO_STDERR);
    std::signal(SIGABRT, onAbort);
}

}  // namespace kestrune

// libstdc++'s default terminate handler demangles the type of the exception
// it reports, which links the whole C++ demangler into the program (about a
// fifth of its code), then aborts. Every failure is caught at the window
// procedure, so terminate only ever means a bug: end at once, with the code
// kept for it.
namespace __gnu_cxx {
void __verbose_terminate_handler()
{
    kestrune::endNow();
}
}  // namespace __gnu_cxx
