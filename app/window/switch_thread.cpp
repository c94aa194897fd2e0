#include "window/switch_thread.h"

#include "error.h"
#include "messages/message_wait.h"
#include "session/session_end.h"
#include "unique.h"

#include <exception>
#include <utility>

namespace kestrune {

namespace {

struct Job {
    const Prompts::SwitchRun& run;
    SwitchWaits& waits;
    std::wstring text;
    std::exception_ptr failure;
};

// No exception may leave the thread: it goes back to the window's thread.
DWORD WINAPI runJob(void* parameter)
{
    Job& job = *static_cast<Job*>(parameter);
    try {
        job.text = job.run(job.waits);
    } catch (...) {
        job.failure = std::current_exception();
    }
    return 0;
}

}  // namespace

std::wstring runBesideTheWindow(const Prompts::SwitchRun& run, SwitchWaits& waits, HWND window)
{
    Job job{run, waits, {}, {}};
    // The reason to wait is given before the switch's first step, and taken
    // back once it has ended. No question can find the switch without it:
    // this thread answers none until it dispatches messages, below.
    const ReasonGiven reason = giveReason(window);
    const unique_handle thread(::CreateThread(nullptr, 0, runJob, &job, 0, nullptr));
    throwLastErrorIf(!thread);
    // Until the thread has ended, whichever way this returns.
    const SwitchUnderWay during(waits, thread.get());
    try {
        waitDispatchingMessages(thread.get());
    } catch (...) {
        // The job lives on this stack: the switch must end before it goes,
        // and it is not left to run unseen.
        waits.cancel();
        ::WaitForSingleObject(thread.get(), INFINITE);
        throw;
    }
    if (job.failure)
        std::rethrow_exception(job.failure);
    return std::move(job.text);
}

}  // namespace kestrune
