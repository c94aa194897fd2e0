#include "switch/folder_lock.h"

#include "error.h"
#include "switch/switch_waits.h"
#include "texts.h"

namespace kestrune {

namespace seams {
DWORD folderLockWaitMs = kOtherSwitchWaitMs;
}

namespace {

// Shared with nobody, so that any other open of it, whoever makes it and by
// whatever name, is refused as a sharing violation while it is held; deleted
// as the handle closes, also when the system closes it for a killed run.
// An existing file is opened, not refused: nobody holds it, so it is a
// leftover, ours from now on and deleted with our handle. DELETE is what the
// deletion on close needs, and all the lock asks of the folder beyond
// making a file; hidden, for the moment it is there, from a player looking
// at the folder.
unique_hfile openLock(const std::wstring& path)
{
    return unique_hfile(::CreateFileW(path.c_str(), DELETE, 0, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
}

}  // namespace

FolderLock::FolderLock(const OpenFolder& folder, const std::wstring& reportedAs)
{
    const std::wstring path = folder.pathOf(kFolderLockName);
    SwitchWaits& waits = SwitchWaits::ofThisThread();
    const EndOfTries ended;  // the wait for the other switch, if any, ends here
    const ULONGLONG started = ::GetTickCount64();
    for (;;) {
        file_ = openLock(path);
        if (file_)
            return;
        const DWORD error = ::GetLastError();
        if (error != ERROR_SHARING_VIOLATION) {
            // A create reported failed may have been carried out (a share
            // that lost the answer): its file goes again, unless a switch
            // holds it by now. Refused for rights, nothing was made.
            if (error != ERROR_ACCESS_DENIED)
                ::DeleteFileW(path.c_str());
            throwCannotCreate(reportedAs, error);
        }
        if (::GetTickCount64() - started >= seams::folderLockWaitMs)
            throw FileInUse(texts::kOtherSwitchRunning);
        // Told as a wait for another switch, and ended by a cancel of ours.
        waits.waitingForOtherSwitch();
        waits.pause(kOtherSwitchPollMs);
    }
}

void removeLeftoverLock(const OpenFolder& folder)
{
    ::DeleteFileW(folder.pathOf(kFolderLockName).c_str());
}

}  // namespace kestrune
