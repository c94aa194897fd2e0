#include "switch/backup.h"

#include "error.h"
#include "files/file_contents.h"
#include "files/file_identity.h"
#include "files/open_folder.h"
#include "files/path.h"
#include "strings.h"
#include "switch/refused_file.h"
#include "switch/temporary_file.h"
#include "unique.h"

#include <optional>
#include <utility>
#include <vector>

namespace kestrune {

namespace seams {
CreateHardLinkFunction createHardLink = ::CreateHardLinkW;
}

namespace {

// Enough for any player; beyond it something is wrong with the folder.
constexpr unsigned kMaxBackups = 1000;

std::wstring backupName(const std::wstring& target, unsigned number)
{
    return target + L".bak" + (number == 1 ? std::wstring() : toDecimal(number));
}

// An existing backup of the target holding the same bytes, wherever it is in
// the sequence (a player may have deleted ET.exe.bak and kept ET.exe.bak2).
// Only a plain file that the target's name does not reach: a link to the
// target reads its bytes now and the new ones once it is replaced.
std::optional<std::wstring> sameBackup(const std::wstring& target, std::span<const std::wstring> found)
{
    const std::wstring folder(folderOf(target));
    for (const std::wstring& name : found) {
        const std::wstring path = folder + name;
        if (sameContents(path, target) && isPlainFile(path) && !reaches(path, target))
            return path;
    }
    return std::nullopt;
}

// The backups of the target in its folder, by their names alone.
std::vector<std::wstring> backupsOf(const std::wstring& target)
{
    const std::wstring_view targetName = fileNameOf(target);
    std::vector<std::wstring> found;
    OpenFolder(std::wstring(folderOf(target))).forEachFile([&](std::wstring_view name) {
        if (isBackupName(name, targetName))
            found.emplace_back(name);
    });
    return found;
}

bool nameTaken(DWORD error)
{
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
}

// A copy, written to a temporary file and flushed before it takes the first
// free name from number on: a backup name never holds half a file.
std::wstring copyToFreeName(const std::wstring& target, unsigned number)
{
    TemporaryFile copy(target, backupName(target, number));
    copy.copyFrom(target);
    copy.flush();
    for (; number <= kMaxBackups; ++number) {
        if (copy.renameTo(backupName(target, number)))
            return backupName(target, number);
    }
    throwCannotCreate(backupName(target, kMaxBackups), ERROR_FILE_EXISTS);
}

}  // namespace

// "ET.exe.bak", "ET.exe.bak2"... for the target ET.exe; not "ET.exe.bak0",
// "ET.exe.bak1" or "ET.exe.bakup", which the program never makes.
bool isBackupName(std::wstring_view name, std::wstring_view targetName)
{
    const std::wstring stem = std::wstring(targetName) + L".bak";
    if (!startsWithIgnoringCase(name, stem))
        return false;
    const std::wstring_view number = name.substr(stem.size());
    if (number.empty())
        return true;
    if (number.size() > 4 || number.front() == L'0' || number == L"1")
        return false;
    for (const wchar_t digit : number) {
        if (digit < L'0' || digit > L'9')
            return false;
    }
    return true;
}

Backup Backup::keep(const std::wstring& target, std::optional<std::span<const std::wstring>> found)
{
    // A search of its own only when the caller made none: a directory search
    // costs more than the rest of keeping a file.
    const std::vector<std::wstring> searched = found ? std::vector<std::wstring>() : backupsOf(target);
    if (std::optional<std::wstring> same = sameBackup(target, found.value_or(searched)))
        return Backup(target, std::move(*same), false);
    // A hard link costs no copy, and the old file is under one of the two
    // names at every instant.
    for (unsigned number = 1; number <= kMaxBackups; ++number) {
        const std::wstring name = backupName(target, number);
        if (seams::createHardLink(name.c_str(), target.c_str(), nullptr))
            return Backup(target, name, true);
        if (nameTaken(::GetLastError()))
            continue;
        // A share may report a link it made as failed: then the name is the
        // target's file under a second name, and a copy would keep it twice.
        // Where the volume gives each name an identity of its own, the link
        // is told by the target's bytes under the name; and a file holding
        // them keeps the target faithfully, whichever way it came there.
        if (sameFileOrContents(name, target))
            return Backup(target, name, true);
        return Backup(target, copyToFreeName(target, number), true);
    }
    throwCannotCreate(backupName(target, kMaxBackups), ERROR_FILE_EXISTS);
}

Backup::Backup(Backup&& other) noexcept
    : target_(std::move(other.target_)),
      path_(std::move(other.path_)),
      made_(std::exchange(other.made_, false))
{
}

Backup::~Backup()
{
    if (made_ && sameFileOrContents(target_, path_))
        ::DeleteFileW(path_.c_str());
}

void Backup::discard() noexcept
{
    if (std::exchange(made_, false))
        ::DeleteFileW(path_.c_str());
}

void Backup::restore()
{
    if (made_) {
        // Renamed back through a handle on it, shared with everyone. A
        // failure reported that is no refusal outright may have been carried
        // out all the same (renamedTo): unless the handle bears the target's
        // name, the target, opened, is read against the kept file through
        // that handle, whatever name it now has.
        unique_hfile kept;
        DWORD renameError = 0;
        try {
            retryWhileHeld(target_, target_, [&]() -> DWORD {
                if (!kept)
                    kept.reset(::CreateFileW(path_.c_str(), DELETE | GENERIC_READ,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                             nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                                             nullptr));
                return kept ? (renameError = renameOpenFile(kept.get(), target_, true))
                            : ::GetLastError();
            });
        } catch (const Error&) {
            if (!kept)
                throw;
            const std::optional<bool> back = renamedTo(kept.get(), target_, renameError);
            if (back ? !*back : !sameContents(kept.get(), target_))
                throw;
        }
        made_ = false;
        return;
    }
    TemporaryFile copy(target_);
    copy.copyFrom(path_);
    copy.flush();
    copy.replace([&](const std::wstring& path) { return sameContents(path_, path); });
}

std::wstring Backup::fileName() const
{
    return std::wstring(fileNameOf(path_));
}

}  // namespace kestrune
