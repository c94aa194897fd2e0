#include "switch/switch_waits.h"

#include "error.h"

#include <utility>

namespace kestrune {

namespace {

thread_local SwitchWaits* waitsOfThisThread = nullptr;

std::wstring fileNameOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace

SwitchWaits::SwitchWaits(Watcher& watcher)
    : watcher_(&watcher), cancel_(::CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
    throwLastErrorIf(!cancel_);
}

void SwitchWaits::cancel() noexcept
{
    if (cancel_)
        ::SetEvent(cancel_.get());
}

bool SwitchWaits::cancelled() const
{
    return cancel_ && !changed_ && ::WaitForSingleObject(cancel_.get(), 0) == WAIT_OBJECT_0;
}

Awaited SwitchWaits::awaited() const
{
    ::AcquireSRWLockShared(&lock_);
    Awaited copy = awaited_;
    ::ReleaseSRWLockShared(&lock_);
    return copy;
}

void SwitchWaits::report(Awaited::Kind kind, std::wstring fileName)
{
    if (!watcher_)
        return;
    ::AcquireSRWLockExclusive(&lock_);
    const bool changes = awaited_.kind != kind || awaited_.fileName != fileName;
    awaited_.kind = kind;
    awaited_.fileName = std::move(fileName);
    ::ReleaseSRWLockExclusive(&lock_);
    if (changes)
        watcher_->awaitedChanged();
}

void SwitchWaits::waitingForFile(const std::wstring& path)
{
    report(Awaited::Kind::File, fileNameOf(path));
}

void SwitchWaits::pause(DWORD milliseconds)
{
    if (!cancel_ || changed_) {
        ::Sleep(milliseconds);
        return;
    }
    if (::WaitForSingleObject(cancel_.get(), milliseconds) == WAIT_OBJECT_0)
        throw SwitchCancelled();
}

DWORD SwitchWaits::waitForOtherSwitch(HANDLE lock, DWORD milliseconds)
{
    report(Awaited::Kind::OtherSwitch, {});
    const HANDLE objects[] = {lock, cancel_.get()};
    const DWORD count = cancel_ && !changed_ ? 2 : 1;
    const DWORD woken = ::WaitForMultipleObjects(count, objects, FALSE, milliseconds);
    const DWORD error = ::GetLastError();
    waitEnded();
    if (woken == WAIT_OBJECT_0 + 1)
        throw SwitchCancelled();
    // For the caller of a failed wait: the watcher may have called the system.
    ::SetLastError(error);
    return woken;
}

void SwitchWaits::waitEnded() { report(Awaited::Kind::Nothing, {}); }

void SwitchWaits::stopIfCancelled()
{
    if (cancelled())
        throw SwitchCancelled();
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
