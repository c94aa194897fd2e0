#include "payload.h"

#include "backup.h"
#include "error.h"
#include "temporary_file.h"
#include "texts.h"
#include "unique.h"

#include <optional>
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

// recreatable: null to replace whatever is there; otherwise what the program
// can write again, and any other existing file is kept first.
std::wstring replaceFile(Bytes bytes, const std::wstring& path, const std::span<const Bytes>* recreatable)
{
    const std::wstring target = fullPathOf(path);
    bool unknown = false;
    {
        const unique_hfile existing = openReplaceable(target);
        unknown = recreatable && existing && matchingContents(existing.get(), *recreatable) < 0;
    }  // closed: neither the hard link nor the rename may find it open

    std::optional<Backup> backup;
    if (unknown)
        backup.emplace(Backup::keep(target));
    TemporaryFile temporary(target);
    temporary.write(bytes);
    temporary.flush();
    temporary.replace();
    if (!backup)
        return {};
    backup->commit();
    return backup->fileName();
}

}  // namespace

void writeFileAtomically(Bytes bytes, const std::wstring& path)
{
    // A killed run's temporary file would otherwise stay for good.
    removeLeftoverTemporaries(fullPathOf(path));
    replaceFile(bytes, path, nullptr);
}

std::wstring writeFileKeepingUnknown(Bytes bytes, const std::wstring& path,
                                     std::span<const Bytes> recreatable)
{
    return replaceFile(bytes, path, &recreatable);
}

}  // namespace kestrune
