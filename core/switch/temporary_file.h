// The temporary file a new file is written to before it takes its place, and
// the clean-up of those a killed run left behind.
#pragma once

#include "files/open_folder.h"
#include "unique.h"

#include <windows.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kestrune {

// A new file beside the target, named <target>.kestrune-<pid>-<n>.tmp, and
// deleted again unless it was renamed: marked for deletion through its own
// handle before that closes, so that no program opening it afterwards (an
// indexer, a sync agent) can keep it beside the target. After a rename whose
// outcome is unknown the handle may stand for the target: it is closed
// without the mark, and the file deleted by name only while that name still
// holds what was written. Failures to create or rename it are reported under
// the name of the file being made (the target unless told): that is the file
// the user asked for.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::wstring& target, const std::wstring& reportedAs = {});
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();

    // One WriteFile straight from the caller's memory; the count is checked
    // because a full disk may report success with fewer bytes written.
    void write(std::span<const std::byte> bytes);
    // Appends the whole file at source, read piece by piece.
    void copyFrom(const std::wstring& source);
    // Flushes: what is renamed afterwards is on the disk.
    void flush();
    // Renames the flushed file over the target, through the handle it was
    // written with, and closes it. A target that refuses is waited for while
    // it is only held, and the failure says why it refuses (refused_file.h).
    // Each try may be the switch's first change, and is bracketed as one
    // (SwitchWaits::beginChange): a cancel is obeyed before a try and in the
    // pauses between tries, never during one.
    // A rename reported as failed may have been done all the same (a network
    // redirector losing the answer): unless its handle bears the target's
    // name or the failure is a refusal outright (renamedTo), the file is
    // closed and holdsWritten, which opens and reads the file at a path, asked
    // whether the target holds what was written (done), and then whether the
    // temporary's own name still does (not done). A rename found done stands
    // and nothing is thrown.
    using HoldsWritten = std::function<bool(const std::wstring& path)>;
    void replace(const HoldsWritten& holdsWritten);
    // The same rename tried once, without a pause, for a file renamed once
    // another has changed: 0 once done (or found done, as above), else the
    // system's error, for refused_file.h's throwRefusal to tell.
    DWORD tryReplace(const HoldsWritten& holdsWritten);
    // After a failed replace() or tryReplace(): the rename may have been done
    // all the same. Neither the handle nor the names could tell (the target
    // could not be read, the temporary's name held nothing written): the
    // target counts as changed.
    bool mayBeInPlace() const noexcept { return unsure_; }
    // After a failed replace() or tryReplace(): the outcome was unknown and
    // read from the disk; what the target holds is then proven only by
    // reading it.
    bool readBack() const noexcept { return readBack_; }
    // Renames the flushed file to a name that must still be free, and closes
    // it: false when the name is taken (nothing is overwritten, the file
    // stays open for another name), throws on other failures.
    bool renameTo(const std::wstring& name);
    // Its own name, while it is under it (empty once in place).
    const std::wstring& path() const noexcept { return path_; }

private:
    std::wstring target_;
    std::wstring reportedAs_;
    // Renames the open file to name (a full path); the system's error code
    // when it cannot, 0 once done.
    DWORD rename(const std::wstring& name, bool replaceExisting);
    // One try at the rename over the target, bracketed as a possible first
    // change and read back through the handle when reported failed.
    DWORD tryOverTarget();
    // After the tries failed: whether the rename was done all the same, read
    // from the names when the failure left the outcome unknown.
    bool foundInPlace(const HoldsWritten& holdsWritten);
    // The file is in place: nothing to delete, nothing to keep open.
    void placed() noexcept;

    std::wstring path_;
    unique_hfile file_;
    // What the last try's failure told (renamedTo): nothing when unknown.
    std::optional<bool> lastTryDone_ = false;
    bool unsure_ = false;
    bool readBack_ = false;
};

// Whether the open file, whose rename towards `to` (a full path) failed with
// error, now bears that name: true when its own handle bears it, false
// (still under its old name) when the error is a refusal outright, which
// leaves no doubt that nothing was done (a sharing, access or lock
// violation, the name taken), nothing otherwise. The handle's name is the
// client's record and a look at the old name may be answered from the
// client's cache (a share's redirector keeps a file's attributes about 10 s):
// after a rename carried out whose answer was lost, both still show the old
// name. Nothing then is the outcome unknown, to be read by opening the names.
std::optional<bool> renamedTo(HANDLE file, const std::wstring& to, DWORD error);

// Renames the open file (opened with DELETE) to name, a full path, through
// its handle; the system's error when it cannot, 0 once done. Every rename of
// the switch goes through here.
DWORD renameOpenFile(HANDLE file, const std::wstring& name, bool replaceExisting);

// Deletes the temporary files of earlier runs for this target: plain files
// under the names this program makes, <target>.kestrune-<process>-<counter>.tmp
// in digits; any other name, and a link or a folder under such a name, is
// left alone. One that cannot be deleted, because another instance still has
// it open, is left alone; nothing here fails.
void removeLeftoverTemporaries(const std::wstring& target);
// The same for several files of the folder opened (names are bare file
// names), with one listing of the folder for all of them: a look at a folder
// costs far more than anything else done per file. Given otherFile, the same
// listing shows it every other file of the folder, by its name alone, for a
// caller that looks for more there.
void removeLeftoverTemporaries(const OpenFolder& folder, std::span<const std::wstring_view> names,
                               const std::function<void(std::wstring_view)>& otherFile = nullptr);

namespace seams {
// SetFileInformationByHandle, through which renameOpenFile renames; replaced
// by the tests to count the renames, or to have one report a failure after
// it was done.
using SetFileInformationFunction = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);
extern SetFileInformationFunction setFileInformation;
// GetFileInformationByHandleEx, through which renamedTo asks a file its name;
// replaced by the tests to have it fail.
using GetFileInformationExFunction = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);
extern GetFileInformationExFunction getFileInformationEx;
// WriteFile, through which a temporary file is written; replaced by the tests
// to make it slow, as on a share.
using WriteFileFunction = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
extern WriteFileFunction writeFile;
}  // namespace seams

}  // namespace kestrune
