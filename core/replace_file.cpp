#include "replace_file.h"

#include "error.h"
#include "temporary_file.h"
#include "texts.h"
#include "unique.h"

#include <utility>
#include <vector>

namespace kestrune {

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

// The read-only mark refuses administrators too: no use offering to retry as
// one, so this is a plain Error and not an AccessDenied. Checked here because
// Wine, run as root, would let the rename through.
[[noreturn]] void throwReadOnly(const std::wstring& target)
{
    throw Error(texts::cannotCreateFile(target, systemErrorText(ERROR_ACCESS_DENIED)));
}

struct Opened {
    unique_hfile file;
    DWORD error;
};

// The target opened as replacing it needs: for writing, with no sharing. A
// running program's image refuses that (a sharing violation) as a program
// holding it open does; a scanner or a preview holds it only for a moment,
// so that is tried again briefly.
Opened openForReplacing(const std::wstring& target)
{
    for (int attempt = 1;; ++attempt) {
        unique_hfile file(::CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        const DWORD error = file ? 0 : ::GetLastError();
        if (error != ERROR_SHARING_VIOLATION || attempt == kHeldFileAttempts)
            return {std::move(file), error};
        seams::waitBeforeRetry(kHeldFileRetryMs);
    }
}

}  // namespace

FileReplacement::FileReplacement(Bytes bytes, const std::wstring& path,
                                 std::optional<std::span<const Bytes>> recreatable)
    : target_(fullPathOf(path)), bytes_(bytes), recreatable_(recreatable)
{
    lookAt();
}

void FileReplacement::lookAt()
{
    const DWORD attributes = ::GetFileAttributesW(target_.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        throwReadOnly(target_);
    const bool readOnly =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);

    Opened opened = openForReplacing(target_);
    if (!opened.file) {
        if (opened.error == ERROR_FILE_NOT_FOUND)
            return;  // a new file: nothing to keep, nothing to look at
        // In use, protected or read-only, it may hold the bytes already:
        // then there is nothing to write, and nothing to refuse.
        if (holdsPayload(target_, bytes_)) {
            needed_ = false;
            return;
        }
        if (readOnly)
            throwReadOnly(target_);
        throwCannotCreate(target_, opened.error);
    }
    existed_ = true;

    // The bytes to write first, then the other contents the program knows:
    // one pass over the file tells them all apart.
    std::vector<Bytes> candidates{bytes_};
    std::vector<int> recreatableIndex{-1};
    if (recreatable_) {
        for (size_t i = 0; i < recreatable_->size(); ++i) {
            const Bytes other = (*recreatable_)[i];
            if (other.data() != bytes_.data() || other.size() != bytes_.size()) {
                candidates.push_back(other);
                recreatableIndex.push_back(static_cast<int>(i));
            }
        }
    }
    const int match = matchingContents(opened.file.get(), candidates);
    if (match == 0) {
        needed_ = false;
        return;
    }
    if (readOnly)
        throwReadOnly(target_);
    previous_ = match > 0 ? recreatableIndex[match] : -1;
}  // the handle is closed: neither the hard link nor the rename may find it open

void FileReplacement::replace()
{
    if (!needed_)
        return;
    if (unknown())
        backup_.emplace(Backup::keep(target_));
    TemporaryFile temporary(target_);
    temporary.write(bytes_);
    temporary.flush();
    temporary.replace();
    replaced_ = true;
}

void FileReplacement::undo()
{
    if (!replaced_)
        return;
    if (backup_) {
        backup_->restore();
    } else if (previous_ >= 0) {
        TemporaryFile temporary(target_);
        temporary.write((*recreatable_)[previous_]);
        temporary.flush();
        temporary.replace();
    } else if (!existed_ && !::DeleteFileW(target_.c_str())) {
        throwCannotCreate(target_, ::GetLastError());
    }
    replaced_ = false;
}

std::wstring FileReplacement::commit()
{
    if (!backup_ || !replaced_)
        return {};
    backup_->commit();
    return backup_->fileName();
}

void writeFileAtomically(Bytes bytes, const std::wstring& path)
{
    // A killed run's temporary file would otherwise stay for good.
    removeLeftoverTemporaries(fullPathOf(path));
    FileReplacement(bytes, path, std::nullopt).replace();
}

std::wstring writeFileKeepingUnknown(Bytes bytes, const std::wstring& path,
                                     std::span<const Bytes> recreatable)
{
    FileReplacement replacement(bytes, path, recreatable);
    replacement.replace();
    return replacement.commit();
}

}  // namespace kestrune
