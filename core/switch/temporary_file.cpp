#include "switch/temporary_file.h"

#include "error.h"
#include "files/file_identity.h"
#include "files/path.h"
#include "strings.h"
#include "switch/refused_file.h"
#include "switch/switch_waits.h"
#include "texts.h"

#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrune {

namespace seams {
SetFileInformationFunction setFileInformation = ::SetFileInformationByHandle;
GetFileInformationExFunction getFileInformationEx = ::GetFileInformationByHandleEx;
WriteFileFunction writeFile = ::WriteFile;
}

namespace {

constexpr wchar_t kMarker[] = L".kestrune-";

// Whether the file at path may exist without being readable now: a holder
// that does not share reading, a share that dropped. Missing, it is not.
bool unreadable(const std::wstring& path)
{
    const unique_hfile file(::CreateFileW(path.c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
    if (file)
        return false;
    const DWORD error = ::GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

// "<process>-<counter>", both in decimal digits, as the constructor numbers
// a temporary file.
bool areProcessAndCounter(std::wstring_view numbers)
{
    const size_t dash = numbers.find(L'-');
    auto digits = [](std::wstring_view text) {
        return !text.empty() && text.find_first_not_of(L"0123456789") == std::wstring_view::npos;
    };
    return dash != std::wstring_view::npos && digits(numbers.substr(0, dash)) &&
           digits(numbers.substr(dash + 1));
}

}  // namespace

// The name comes from the volume's root without the drive ("\Games\ET\ET.exe"),
// or as the redirector spells it on a share: only the file name, which is
// all a rename within its folder changes, is compared, not the folder's
// spelling (a short name, a mapped letter, a mount point).
std::optional<bool> renamedTo(HANDLE file, const std::wstring& to, DWORD error)
{
    std::vector<std::byte> buffer(sizeof(FILE_NAME_INFO) + 32768 * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_NAME_INFO*>(buffer.data());
    if (seams::getFileInformationEx(file, FileNameInfo, info, static_cast<DWORD>(buffer.size())) &&
        sameNameIgnoringCase(
            fileNameOf(std::wstring_view(info->FileName, info->FileNameLength / sizeof(wchar_t))),
            fileNameOf(to)))
        return true;
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
        error == ERROR_LOCK_VIOLATION || error == ERROR_ALREADY_EXISTS ||
        error == ERROR_FILE_EXISTS)
        return false;
    return std::nullopt;
}

TemporaryFile::TemporaryFile(const std::wstring& target, const std::wstring& reportedAs)
    : target_(target), reportedAs_(reportedAs.empty() ? target : reportedAs)
{
    const std::wstring stem = target + kMarker + toDecimal(::GetCurrentProcessId()) + L"-";
    for (unsigned attempt = 0;; ++attempt) {
        path_ = stem + toDecimal(attempt) + L".tmp";
        // DELETE: the file is renamed through this handle (replace()).
        file_.reset(::CreateFileW(path_.c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file_)
            return;
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS || attempt == 100) {
            path_.clear();
            throwCannotCreate(reportedAs_, error);
        }
    }
}

TemporaryFile::~TemporaryFile()
{
    if (path_.empty())
        return;
    // Marked through the handle, it goes as the handle closes: deleted by
    // name once closed, it could be kept by any program that opened it in
    // between without sharing deletion. By name only should the mark fail.
    FILE_DISPOSITION_INFO disposition{TRUE};
    const bool marked = file_ && ::SetFileInformationByHandle(file_.get(), FileDispositionInfo,
                                                              &disposition, sizeof disposition);
    file_.reset();
    if (!marked)
        ::DeleteFileW(path_.c_str());
}

void TemporaryFile::write(std::span<const std::byte> bytes)
{
    if (bytes.empty())
        return;
    DWORD written = 0;
    if (!seams::writeFile(file_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                     nullptr) ||
        written != bytes.size())
        throw Error(texts::kWriteError);
}

void TemporaryFile::copyFrom(const std::wstring& source)
{
    unique_hfile from(::CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!from)
        throwCannotCreate(reportedAs_, ::GetLastError());
    constexpr DWORD kPiece = 64 * 1024;
    const auto buffer = std::make_unique<std::byte[]>(kPiece);
    for (;;) {
        DWORD read = 0;
        if (!::ReadFile(from.get(), buffer.get(), kPiece, &read, nullptr))
            throwCannotCreate(reportedAs_, ::GetLastError());
        if (read == 0)
            return;
        write({buffer.get(), read});
    }
}

void TemporaryFile::flush()
{
    if (!::FlushFileBuffers(file_.get()))
        throw Error(texts::kWriteError);
}

// Through the open handle rather than MoveFileExW on the closed file: the
// same rename, without opening the file again by name and closing it twice,
// which under Wine costs about 0.2 ms a file. The name is the full path: a
// bare name would be taken from the current folder, not from the file's.
DWORD renameOpenFile(HANDLE file, const std::wstring& name, bool replaceExisting)
{
    const DWORD nameBytes = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::vector<std::byte> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = replaceExisting;
    info->RootDirectory = nullptr;
    info->FileNameLength = nameBytes;
    std::memcpy(info->FileName, name.data(), nameBytes);
    return seams::setFileInformation(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size()))
               ? 0
               : ::GetLastError();
}

void TemporaryFile::placed() noexcept
{
    path_.clear();
    // The file is in place and on the disk: closing the handle can no
    // longer change what the target holds, and a failure to close it (only
    // an invalid handle fails) is nothing the user could act on.
    file_.reset();
}

DWORD TemporaryFile::rename(const std::wstring& name, bool replaceExisting)
{
    const DWORD error = renameOpenFile(file_.get(), name, replaceExisting);
    if (error == 0)
        placed();
    return error;
}

DWORD TemporaryFile::tryOverTarget()
{
    SwitchWaits& waits = SwitchWaits::ofThisThread();
    waits.beginChange();
    DWORD error = rename(target_, true);
    lastTryDone_ = error == 0 ? true : renamedTo(file_.get(), target_, error);
    if (error != 0 && lastTryDone_ == true) {
        placed();
        error = 0;
    }
    // Declared as a change only once the file has changed, or may have.
    waits.endChange(lastTryDone_ != false);
    return error;
}

bool TemporaryFile::foundInPlace(const HoldsWritten& holdsWritten)
{
    if (lastTryDone_.has_value())
        return false;  // refused outright: still under its own name
    // The handle may now stand for the target: closed as it is, never marked
    // for deletion (Windows would delete the file under whatever name it now
    // has). Shared with nobody, it would also refuse the looks below.
    file_.reset();
    readBack_ = true;
    const std::wstring temporary = std::exchange(path_, {});
    // Opened and read, which no client's cache answers: a rename moves the
    // file, so the written bytes are under one of the two names, or, where
    // neither can be read, unknown.
    if (holdsWritten(target_))
        return true;
    if (holdsWritten(temporary)) {
        ::DeleteFileW(temporary.c_str());
        return false;
    }
    unsure_ = unreadable(target_);
    return false;
}

void TemporaryFile::replace(const HoldsWritten& holdsWritten)
{
    try {
        retryWhileHeld(target_, target_, [&] { return tryOverTarget(); });
    } catch (...) {
        if (!foundInPlace(holdsWritten))
            throw;
    }
}

DWORD TemporaryFile::tryReplace(const HoldsWritten& holdsWritten)
{
    const DWORD error = tryOverTarget();
    return error == 0 || foundInPlace(holdsWritten) ? 0 : error;
}

bool TemporaryFile::renameTo(const std::wstring& name)
{
    // Without replacing: a file already under that name stays.
    const DWORD error = rename(name, false);
    if (error == 0)
        return true;
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
        return false;
    throwCannotCreate(name, error);
}

void removeLeftoverTemporaries(const std::wstring& target)
{
    const std::wstring_view name = fileNameOf(target);
    removeLeftoverTemporaries(OpenFolder(std::wstring(folderOf(target))), std::span(&name, 1));
}

void removeLeftoverTemporaries(const OpenFolder& folder, std::span<const std::wstring_view> names,
                               const std::function<void(std::wstring_view)>& otherFile)
{
    // Only a name this program makes, without regard to case, as the system
    // matches names: <name>.kestrune-<process>-<counter>.tmp for one of the
    // names, both numbers in digits. A player's "ET.exe.kestrune-notes.tmp"
    // is not one.
    auto isLeftoverOfOneOf = [&](std::wstring_view found) {
        constexpr std::wstring_view kEnd = L".tmp";
        if (!endsWithIgnoringCase(found, kEnd))
            return false;
        for (const std::wstring_view name : names) {
            const std::wstring prefix = std::wstring(name) + kMarker;
            if (found.size() > prefix.size() + kEnd.size() && startsWithIgnoringCase(found, prefix))
                return areProcessAndCounter(
                    found.substr(prefix.size(), found.size() - prefix.size() - kEnd.size()));
        }
        return false;
    };
    // A link under such a name is left alone, and so is its target: deleted,
    // it might be deleted through (files/file_identity.h, isPlainFile).
    folder.forEachFile([&](std::wstring_view found) {
        if (isLeftoverOfOneOf(found) && isPlainFile(folder.pathOf(found)))
            ::DeleteFileW(folder.pathOf(found).c_str());
        else if (otherFile)
            otherFile(found);
    });
}

}  // namespace kestrune
