#include "switch/replace_file.h"

#include "error.h"
#include "files/path.h"
#include "switch/refused_file.h"
#include "switch/temporary_file.h"
#include "texts.h"
#include "unique.h"

#include <utility>
#include <vector>

namespace kestrune {

namespace {

// The target opened as replacing it needs: for writing, with no sharing. Any
// other program that has it open refuses that, and so does a running
// program's image; a protected folder refuses it for rights.
unique_hfile openForReplacing(const std::wstring& target)
{
    return unique_hfile(::CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

// Whether the file at path is seen there for good: opened, and not marked
// for deletion while another handle keeps it a moment longer (Windows
// refuses to open such a file at all). A file that cannot be looked at is
// not named.
bool stillThere(const std::wstring& path)
{
    if (path.empty())
        return false;
    const unique_hfile file(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
    FILE_STANDARD_INFO info;
    return file && ::GetFileInformationByHandleEx(file.get(), FileStandardInfo, &info, sizeof info) &&
           !info.DeletePending;
}

// Whether another program holds the file at path without sharing reading:
// a temporary file, marked for deletion through its own handle, goes when
// that program lets it go (Wine does not tell such a file marked).
bool heldByAnother(const std::wstring& path)
{
    const unique_hfile file(::CreateFileW(path.c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
    return !file && ::GetLastError() == ERROR_SHARING_VIOLATION;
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
        throw Error(texts::targetIsAFolder(target_));
    const bool readOnly =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);

    unique_hfile file;
    {
        const EndOfTries ended;  // the wait for the file, if any, ends with the tries
        for (int tried = 1;; ++tried) {
            file = openForReplacing(target_);
            if (file)
                break;
            const DWORD error = ::GetLastError();
            if (error == ERROR_FILE_NOT_FOUND)
                return;  // a new file: nothing to keep, nothing to look at
            // In use, protected or read-only, it may hold the bytes already:
            // then there is nothing to write, and nothing to refuse.
            if (holdsPayload(target_, bytes_)) {
                needed_ = false;
                return;
            }
            waitOutRefusal(target_, Refused::Open, error, tried, target_);
        }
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
    const int match = matchingContents(file.get(), candidates);
    if (match == 0) {
        needed_ = false;
        return;
    }
    // Checked here too because Wine, run as root, opens a read-only file for
    // writing, and would let the rename through.
    if (readOnly)
        throwReadOnly(target_);
    previous_ = match > 0 ? recreatableIndex[match] : -1;
}  // closed here: the hard link, the backup's copy and the rename must not find it open

void FileReplacement::prepare(std::optional<std::span<const std::wstring>> backupsFound)
{
    writeTemporary();
    flushTemporary();
    keepUnknown(backupsFound);
}

void FileReplacement::writeTemporary()
{
    if (!needed_)
        return;
    temporary_.emplace(target_);
    temporaryPath_ = temporary_->path();
    temporary_->write(bytes_);
}

void FileReplacement::flushTemporary()
{
    if (needed_)
        temporary_->flush();
}

void FileReplacement::keepUnknown(std::optional<std::span<const std::wstring>> backupsFound)
{
    if (needed_ && unknown())
        backup_.emplace(Backup::keep(target_, backupsFound));
}

FileReplacement::~FileReplacement()
{
    discardUnused();
}

void FileReplacement::discardUnused() noexcept
{
    if (backup_ && !mayHaveChanged() && !readBack_)
        backup_->discard();
}

void FileReplacement::afterRename() noexcept
{
    unsure_ = temporary_->mayBeInPlace();
    readBack_ = temporary_->readBack();
    temporary_.reset();
}

void FileReplacement::letGo(std::vector<std::wstring>& backups,
                            std::vector<std::wstring>& temporaries)
{
    const std::wstring backup = backup_ && backup_->madeHere() ? backup_->path() : L"";
    discardUnused();
    backup_.reset();
    temporary_.reset();
    if (stillThere(backup))
        backups.emplace_back(fileNameOf(backup));
    if (stillThere(temporaryPath_) && !heldByAnother(temporaryPath_))
        temporaries.emplace_back(fileNameOf(temporaryPath_));
}

void FileReplacement::replace()
{
    if (!needed_)
        return;
    try {
        temporary_->replace([&](const std::wstring& path) { return holdsNew(path); });
    } catch (...) {
        afterRename();
        throw;
    }
    temporary_.reset();
    replaced_ = true;
}

DWORD FileReplacement::tryReplace()
{
    if (!needed_)
        return 0;
    const DWORD error =
        temporary_->tryReplace([&](const std::wstring& path) { return holdsNew(path); });
    afterRename();
    replaced_ = error == 0;
    return error;
}

void FileReplacement::throwRefused(DWORD error) const
{
    throwRefusal(target_, Refused::Replace, error, target_);
}

void FileReplacement::undo()
{
    if (!replaced_)
        return;
    if (backup_)
        backup_->restore();
    else
        putBack();
    replaced_ = false;
}

// What the file was, when no backup keeps it: the other version's bytes,
// written again, or no file at all.
void FileReplacement::putBack()
{
    if (previous_ >= 0) {
        const Bytes previous = (*recreatable_)[previous_];
        TemporaryFile temporary(target_);
        temporary.write(previous);
        temporary.flush();
        temporary.replace([&](const std::wstring& path) { return holdsPayload(path, previous); });
    } else if (!existed_) {
        try {
            retryWhileHeld(target_, target_, [&]() -> DWORD {
                return ::DeleteFileW(target_.c_str()) ? 0 : ::GetLastError();
            });
        } catch (const Error&) {
            if (::GetFileAttributesW(target_.c_str()) != INVALID_FILE_ATTRIBUTES ||
                ::GetLastError() != ERROR_FILE_NOT_FOUND)
                throw;
        }
    }
}

std::wstring FileReplacement::commit()
{
    if (!backup_ || !mayHaveChanged())
        return {};
    backup_->commit();
    return backup_->fileName();
}

}  // namespace kestrune
