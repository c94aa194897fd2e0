// One switch at a time per game folder. A click in the window, a launcher's
// "/S /A" and a scheduled task may all switch the same folder at once, from
// this computer or from another one on the same share; each looks at the
// files, then renames: interleaved, they could leave an A client with a B
// server while both report success. The lock is a file the folder itself
// holds, opened with no sharing and deleted as it closes: the file system
// refuses a second open whatever name the folder is reached by (a link, a
// second share of it, its server under another name), and a server refuses
// it for every client of the share. A killed run's handle closes, and its
// lock goes with it; one left by a power cut is taken over, or removed, by
// the next run (removeLeftoverLock). It is taken only once a change is
// needed: a folder that already holds the version is never written to.
#pragma once

#include "files/open_folder.h"
#include "unique.h"

#include <windows.h>

#include <string>

namespace kestrune {

// The lock's file name in the game folder: never one of the game's, nor a
// temporary file's or a backup's name.
inline constexpr wchar_t kFolderLockName[] = L"kestrune-switch.lock";

class FolderLock {
public:
    // Takes the lock of the folder opened, waiting for any other switch of
    // it to end, up to seams::folderLockWaitMs, through the switch's waits
    // (which tell it and end it on a cancel: switch_waits.h); then throws
    // FileInUse with texts::kOtherSwitchRunning. A lock file the folder
    // refuses for rights (a protected folder) throws AccessDenied naming
    // reportedAs, as a rename refused for rights does; any other refusal,
    // the system's reason under reportedAs.
    FolderLock(const OpenFolder& folder, const std::wstring& reportedAs);
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    // Closes the lock file, which deletes it.
    ~FolderLock() = default;

private:
    unique_hfile file_;
};

// Deletes a lock file that nobody holds from the folder opened (the leftover
// of a run that never closed it: a power cut, a disk gone before its
// delete). One that a switch holds refuses the delete, and stays; nothing
// here fails.
void removeLeftoverLock(const OpenFolder& folder);

namespace seams {
// How long a switch waits for another one of the same folder:
// kOtherSwitchWaitMs (switch_waits.h), shortened by the tests.
extern DWORD folderLockWaitMs;
}  // namespace seams

}  // namespace kestrune
