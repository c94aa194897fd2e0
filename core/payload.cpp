#include "payload.h"

#include "error.h"
#include "texts.h"
#include "unique.h"

#include <string>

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

[[noreturn]] void throwCannotCreate(const std::wstring& target, DWORD code)
{
    std::wstring text = texts::cannotCreateFile(target, systemErrorText(code));
    if (code == ERROR_ACCESS_DENIED)
        throw AccessDenied(std::move(text));
    throw Error(std::move(text));
}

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
// system's sharing violation.
void checkReplaceable(const std::wstring& target)
{
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    // The read-only mark refuses administrators too: no use offering to
    // retry as one, so this is not an AccessDenied.
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        throw Error(texts::cannotCreateFile(target, systemErrorText(ERROR_ACCESS_DENIED)));

    unique_hfile probe(::CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!probe) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND)
            throwCannotCreate(target, error);
    }
}

// A file beside the target that is deleted again unless it was renamed.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::wstring& target)
    {
        const std::wstring stem =
            target + L".kestrune-" + toDecimal(::GetCurrentProcessId()) + L"-";
        for (unsigned attempt = 0;; ++attempt) {
            path_ = stem + toDecimal(attempt) + L".tmp";
            file_.reset(::CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
            if (file_)
                return;
            const DWORD error = ::GetLastError();
            if (error != ERROR_FILE_EXISTS || attempt == 100) {
                path_.clear();
                throwCannotCreate(target, error);
            }
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        file_.reset();
        if (!path_.empty())
            ::DeleteFileW(path_.c_str());
    }

    // One write straight from the caller's memory; the count is checked
    // because a full disk may report success with fewer bytes written.
    void writeAndClose(std::span<const std::byte> bytes)
    {
        if (!bytes.empty()) {
            DWORD written = 0;
            if (!::WriteFile(file_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                             nullptr) ||
                written != bytes.size())
                throw Error(texts::kWriteError);
        }
        if (!::FlushFileBuffers(file_.get()))
            throw Error(texts::kWriteError);
        if (!::CloseHandle(file_.release()))
            throw Error(texts::kWriteError);
    }

    // Renames the written file over the target. A virus scanner may still
    // hold the file it just saw being closed: retry briefly on the errors
    // that causes.
    void replace(const std::wstring& target)
    {
        constexpr int kAttempts = 5;
        for (int attempt = 1;; ++attempt) {
            if (::MoveFileExW(path_.c_str(), target.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
                path_.clear();
                return;
            }
            const DWORD error = ::GetLastError();
            const bool transient = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
            if (!transient || attempt == kAttempts)
                throwCannotCreate(target, error);
            ::Sleep(100);
        }
    }

private:
    std::wstring path_;
    unique_hfile file_;
};

}  // namespace

void writeFileAtomically(std::span<const std::byte> bytes, const std::wstring& path)
{
    const std::wstring target = fullPathOf(path);
    checkReplaceable(target);
    TemporaryFile temporary(target);
    temporary.writeAndClose(bytes);
    temporary.replace(target);
}

}  // namespace kestrune
