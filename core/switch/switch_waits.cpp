/*
 * Carries the state shared between a switch's own thread and the threads that may cancel it or
 * hold it back. stateLock_ guards the four flags, while lock_ guards only what is awaited. The
 * events are set and reset under stateLock_ along with their flags, and beginChange() decides by
 * the flags once woken. Each try at a change runs from beginChange() to endChange(), and after the
 * first real change cancels no longer stop anything.
 */
#include "switch/switch_waits.h"

#include "error.h"
#include "files/path.h"

#include <utility>

namespace kestrune {

namespace {

thread_local SwitchWaits* waitsOfThisThread = nullptr;

}  // namespace

// Both events are manual-reset, so a cancel stays signalled for every later pause; goOn_ starts
// set because nothing is held back yet.
SwitchWaits::SwitchWaits(Watcher* watcher)
    : watcher_(watcher),
      cancel_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      goOn_(::CreateEventW(nullptr, TRUE, TRUE, nullptr))
{
    throwLastErrorIf(!cancel_ || !goOn_);
}

bool SwitchWaits::cancel() noexcept
{
    if (!cancel_)
        return false;
    const srw_exclusive_hold hold(stateLock_);
    cancelAsked_ = true;
    ::SetEvent(cancel_.get());
    // False does not drop the request: if the try under way ends with endChange(false), the next
    // pause() or beginChange() still throws.
    return !changing_ && !changed_;
}

bool SwitchWaits::holdFirstChange() noexcept
{
    if (!goOn_)
        return false;
    const srw_exclusive_hold hold(stateLock_);
    if (changing_ || changed_)
        return false;
    held_ = true;
    ::ResetEvent(goOn_.get());
    return true;
}

void SwitchWaits::goOn() noexcept
{
    if (!goOn_)
        return;
    const srw_exclusive_hold hold(stateLock_);
    held_ = false;
    ::SetEvent(goOn_.get());
}

bool SwitchWaits::changedFiles() const noexcept
{
    const srw_shared_hold hold(stateLock_);
    return changed_;
}

Awaited SwitchWaits::awaited() const
{
    const srw_shared_hold hold(lock_);
    return awaited_;
}

void SwitchWaits::report(Awaited::Kind kind, std::wstring fileName)
{
    if (!watcher_)
        return;
    bool changes;
    {
        const srw_exclusive_hold hold(lock_);
        changes = awaited_.kind != kind || awaited_.fileName != fileName;
        awaited_.kind = kind;
        awaited_.fileName = std::move(fileName);
    }
    // Called with lock_ released, since the watcher may call awaited() at once and an SRW lock
    // cannot be taken twice by one thread.
    if (changes)
        watcher_->awaitedChanged();
}

void SwitchWaits::waitingForFile(const std::wstring& path)
{
    report(Awaited::Kind::File, std::wstring(fileNameOf(path)));
}

void SwitchWaits::pause(DWORD milliseconds)
{
    // After a change the cancel event may still be set, and waiting on it would throw halfway
    // through the pair.
    if (!cancel_ || changedFiles()) {
        ::Sleep(milliseconds);
        return;
    }
    if (::WaitForSingleObject(cancel_.get(), milliseconds) == WAIT_OBJECT_0)
        throw SwitchCancelled();
}

void SwitchWaits::waitingForOtherSwitch() { report(Awaited::Kind::OtherSwitch, {}); }

void SwitchWaits::waitEnded() { report(Awaited::Kind::Nothing, {}); }

void SwitchWaits::stopIfCancelled()
{
    const srw_shared_hold hold(stateLock_);
    if (cancelAsked_ && !changed_)
        throw SwitchCancelled();
}

void SwitchWaits::beginChange()
{
    for (;;) {
        {
            const srw_exclusive_hold hold(stateLock_);
            if (cancelAsked_ && !changed_)
                throw SwitchCancelled();
            if (!held_) {
                changing_ = true;
                return;
            }
        }
        // Held back until the session's end is told, either way; a new
        // question meanwhile holds it again, looked at above.
        const HANDLE objects[] = {goOn_.get(), cancel_.get()};
        // Waited for outside stateLock_, which goOn() and cancel() need to take.
        const DWORD woken = ::WaitForMultipleObjects(2, objects, FALSE, kFirstChangeHeldAtMostMs);
        if (woken != WAIT_OBJECT_0 && woken != WAIT_OBJECT_0 + 1)
            goOn();  // told nothing for that long (or the wait failed): the switch goes on
    }
}

void SwitchWaits::endChange(bool changed) noexcept
{
    const srw_exclusive_hold hold(stateLock_);
    changing_ = false;
    // Sticky: a later try that fails cannot make the switch cancellable again.
    changed_ = changed_ || changed;
}

SwitchWaits& SwitchWaits::ofThisThread()
{
    static SwitchWaits plain;
    return waitsOfThisThread ? *waitsOfThisThread : plain;
}

SwitchWaits::OnThisThread::OnThisThread(SwitchWaits& waits)
    : previous_(std::exchange(waitsOfThisThread, &waits))
{
}

SwitchWaits::OnThisThread::~OnThisThread()
{
    std::exchange(waitsOfThisThread, previous_)->waitEnded();
}

}  // namespace kestrune
