// One switch at a time per game folder. A click in the window, a launcher's
// "/S /A" and a scheduled task may all switch the same folder at once; each
// looks at the files, then renames: interleaved, they could leave an A client
// with a B server while both report success. The lock is a named mutex in the
// global namespace, so that runs in other sessions and the elevated copy
// meet it too; it asks for no right to change the folder (a protected folder
// that already holds the version stays untouched, with no prompt), and
// Windows lets go of it when its owner is killed.
#pragma once

#include "files/open_folder.h"
#include "unique.h"

#include <windows.h>

#include <string>

namespace kestrune {

class FolderLock {
public:
    // Waits for any other switch of the folder to end, up to
    // seams::folderLockWaitMs, through the switch's waits (which tell it and
    // end it on a cancel: switch_waits.h); then throws FileInUse naming
    // reportedAs. The folder is the one the switch opened: it tells where
    // the folder really is.
    FolderLock(const OpenFolder& folder, const std::wstring& reportedAs);
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

private:
    unique_handle mutex_;
};

// The mutex's name for a folder: from where the folder really is (its final
// path, links and drive letters followed, upper case), so that every way to
// it shares one lock: a junction, a symbolic link, a volume mounted in a
// folder or reached by its GUID path, a subst letter, a mapped letter and
// the UNC path behind it, this computer's own "\\localhost\d$". A folder that
// cannot be opened is named from its comparablePath (files/path.h).
std::wstring folderLockName(const std::wstring& folder);
// The same for the folder already opened.
std::wstring folderLockName(const OpenFolder& folder);

namespace seams {
// How long a switch waits for another one of the same folder:
// kOtherSwitchWaitMs (switch_waits.h), shortened by the tests.
extern DWORD folderLockWaitMs;
// Called between a make of the lock refused (another switch has it) and its
// open: the tests end that switch there.
extern void (*afterLockMakeRefused)();
}  // namespace seams

}  // namespace kestrune
