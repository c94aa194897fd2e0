#include "payload.h"

#include "backup.h"
#include "error.h"
#include "temporary_file.h"
#include "texts.h"
#include "unique.h"

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace kestrune {

Payload Payload::open(std::wstring_view name)
{
    const std::wstring asked(name);
    // Module 0: our own executable. String resource names are stored in
    // upper case and the lookup upper-cases the name asked for.
    HRSRC info = ::FindResourceW(nullptr, asked.c_str(), RT_RCDATA);
    if (!info)
        throw Error(texts::resourceNotFound(asked));
    HGLOBAL resource = ::LoadResource(nullptr, info);
    const DWORD size = ::SizeofResource(nullptr, info);
    const void* data = resource ? ::LockResource(resource) : nullptr;
    if (!data)
        throw Error(texts::resourceNotFound(asked));
    return Payload(resource, {static_cast<const std::byte*>(data), size});
}

Payload::Payload(Payload&& other) noexcept
    : resource_(std::exchange(other.resource_, nullptr)), bytes_(std::exchange(other.bytes_, {}))
{
}

Payload::~Payload()
{
    // Both are no-ops for a module's own resources on Win32; kept so that a
    // view is released the way it was obtained.
    if (resource_) {
        UnlockResource(resource_);
        ::FreeResource(resource_);
    }
}

namespace {

std::wstring fullPathOf(const std::wstring& path)
{
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()),
                                                full.data(), nullptr);
        if (length == 0)
            return path;
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);
    }
}

// Fails the way creating the target would, without touching its contents: a
// read-only file is refused (Wine, and root, would otherwise let the rename
// through), and a file a running game keeps open with no sharing gives the
// system's sharing violation. Returns the target opened for reading, or no
// handle when there is no such file, so that what it holds can be looked at
// without opening it again.
unique_hfile openReplaceable(const std::wstring& target)
{
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    // The read-only mark refuses administrators too: no use offering to
    // retry as one, so this is not an AccessDenied.
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        throw Error(texts::cannotCreateFile(target, systemErrorText(ERROR_ACCESS_DENIED)));

    unique_hfile probe(::CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!probe) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND)
            throwCannotCreate(target, error);
    }
    return probe;
}

// A job run on a thread of the process's pool while the caller goes on; it
// is waited for before it goes out of scope, whatever happens, so that it
// never outlives what it uses. Without a pool (no memory for one), the job
// runs at once on the calling thread.
class Concurrently {
public:
    explicit Concurrently(std::function<void()> job)
        : job_(std::move(job)), work_(::CreateThreadpoolWork(run, this, nullptr))
    {
        if (work_)
            ::SubmitThreadpoolWork(work_);
        else
            runHere();
    }
    Concurrently(const Concurrently&) = delete;
    Concurrently& operator=(const Concurrently&) = delete;
    ~Concurrently() { finish(); }

    // Waits for the job, and throws what it threw.
    void wait()
    {
        finish();
        if (failure_)
            std::rethrow_exception(std::exchange(failure_, nullptr));
    }

private:
    static void CALLBACK run(PTP_CALLBACK_INSTANCE, void* self, PTP_WORK)
    {
        static_cast<Concurrently*>(self)->runHere();
    }
    // An exception must not end the pool's thread (and the program): it is
    // handed to wait().
    void runHere() noexcept
    {
        try {
            job_();
        } catch (...) {
            failure_ = std::current_exception();
        }
    }
    void finish() noexcept
    {
        if (work_) {
            ::WaitForThreadpoolWorkCallbacks(work_, FALSE);
            ::CloseThreadpoolWork(std::exchange(work_, nullptr));
        }
    }

    std::function<void()> job_;
    std::exception_ptr failure_;
    PTP_WORK work_;
};

// recreatable: null to replace whatever is there; otherwise what the program
// can write again, and any other existing file is kept first.
std::wstring replaceFile(Bytes bytes, const std::wstring& path, const std::span<const Bytes>* recreatable)
{
    const std::wstring target = fullPathOf(path);
    unique_hfile existing = openReplaceable(target);
    TemporaryFile temporary(target);
    bool unknown = false;
    {
        // Writing and flushing the new file is mostly waiting for the disk:
        // the clean-up and the look at the old file, which only read and
        // delete other files, are done meanwhile. Whatever the look finds is
        // acted on below, before the rename.
        Concurrently look([&] {
            // A killed run's temporary file would otherwise stay for good.
            removeLeftoverTemporaries(target, temporary.path());
            unknown = recreatable && existing && matchingContents(existing.get(), *recreatable) < 0;
            // Closed as soon as looked at: neither the hard link nor the
            // rename may find it open.
            existing.reset();
        });
        temporary.write(bytes);
        temporary.close();
        look.wait();
    }

    std::optional<Backup> backup;
    if (unknown)
        backup.emplace(Backup::keep(target));
    temporary.replace();
    if (!backup)
        return {};
    backup->commit();
    return backup->fileName();
}

}  // namespace

void writeFileAtomically(Bytes bytes, const std::wstring& path)
{
    replaceFile(bytes, path, nullptr);
}

std::wstring writeFileKeepingUnknown(Bytes bytes, const std::wstring& path,
                                     std::span<const Bytes> recreatable)
{
    return replaceFile(bytes, path, &recreatable);
}

}  // namespace kestrune
