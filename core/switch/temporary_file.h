// The temporary file a new file is written to before it takes its place, and
// the clean-up of those a killed run left behind.
#pragma once

#include "unique.h"

#include <windows.h>

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace kestrune {

// A new file beside the target, named <target>.kestrune-<pid>-<n>.tmp, and
// deleted again unless it was renamed. Failures to create or rename it are
// reported under the name of the file being made (the target unless told):
// that is the file the user asked for.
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
    // A rename reported as failed may have been done all the same (a network
    // redirector losing the answer): on a failure, or a cancel in a pause
    // between tries, the file is closed, and doneAfterAll, which reads the
    // target, tells whether it holds what was written; then the rename
    // stands and nothing is thrown.
    void replace(const std::function<bool()>& doneAfterAll);
    // The same rename tried once, without a pause, for a file renamed once
    // another has changed: 0 once done (or found done, as above), else the
    // system's error, for refused_file.h's throwRefusal to tell.
    DWORD tryReplace(const std::function<bool()>& doneAfterAll);
    // Renames the flushed file to a name that must still be free, and closes
    // it: false when the name is taken (nothing is overwritten, the file
    // stays open for another name), throws on other failures.
    bool renameTo(const std::wstring& name);

private:
    std::wstring target_;
    std::wstring reportedAs_;
    // Renames the open file to name (a full path); the system's error code
    // when it cannot, 0 once done.
    DWORD rename(const std::wstring& name, bool replaceExisting);

    std::wstring path_;
    unique_hfile file_;
};

// Renames the open file (opened with DELETE) to name, a full path, through
// its handle; the system's error when it cannot, 0 once done. Every rename of
// the switch goes through here.
DWORD renameOpenFile(HANDLE file, const std::wstring& name, bool replaceExisting);

// Deletes the temporary files of earlier runs for this target. One that
// cannot be deleted, because another instance still has it open, is left
// alone; nothing here fails.
void removeLeftoverTemporaries(const std::wstring& target);
// The same for several files of one folder (folder ends with its separator,
// names are bare file names), with one look at the folder for all of them:
// a directory search costs far more than anything else done per file.
void removeLeftoverTemporaries(const std::wstring& folder, std::span<const std::wstring_view> names);

namespace seams {
// SetFileInformationByHandle, through which renameOpenFile renames; replaced
// by the tests to count the renames, or to have one report a failure after
// it was done.
using SetFileInformationFunction = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);
extern SetFileInformationFunction setFileInformation;
}  // namespace seams

}  // namespace kestrune
