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

SwitchWaits::SwitchWaits(Watcher* watcher)
    : watcher_(watcher), cancel_(::CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
    throwLastErrorIf(!cancel_);
}

bool SwitchWaits::cancel() noexcept
{
    if (!cancel_)
        return false;
    ::AcquireSRWLockExclusive(&stateLock_);
    cancelAsked_ = true;
    const bool nothingChanges = !changing_ && !changed_;
    ::ReleaseSRWLockExclusive(&stateLock_);
    ::SetEvent(cancel_.get());
    return nothingChanges;
}

bool SwitchWaits::changedFiles() const noexcept
{
    ::AcquireSRWLockShared(&stateLock_);
    const bool changed = changed_;
    ::ReleaseSRWLockShared(&stateLock_);
    return changed;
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
    if (!cancel_ || changedFiles()) {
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
    const DWORD count = cancel_ && !changedFiles() ? 2 : 1;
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

void SwitchWaits::beginChange()
{
    ::AcquireSRWLockExclusive(&stateLock_);
    const bool stop = cancelAsked_ && !changed_;
    changing_ = !stop;
    ::ReleaseSRWLockExclusive(&stateLock_);
    if (stop)
        throw SwitchCancelled();
}

void SwitchWaits::endChange(bool changed) noexcept
{
    ::AcquireSRWLockExclusive(&stateLock_);
    changing_ = false;
    changed_ = changed_ || changed;
    ::ReleaseSRWLockExclusive(&stateLock_);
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
