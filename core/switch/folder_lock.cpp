#include "switch/folder_lock.h"

#include "error.h"
#include "files/open_folder.h"
#include "files/path.h"
#include "switch/refused_file.h"
#include "switch/switch_waits.h"
#include "texts.h"
#include "unique.h"

#include <optional>

namespace kestrune {

namespace seams {
DWORD folderLockWaitMs = kOtherSwitchWaitMs;
void (*afterLockMakeRefused)() = [] {};
}

namespace {

// How often the lock is made again after it vanished between our make and
// our open, each time because another switch of the folder ended.
constexpr int kLockMakeAttempts = 100;

std::wstring hex(unsigned long long value)
{
    constexpr wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring text(16, L'0');
    for (int i = 15; i >= 0; --i, value >>= 4)
        text[i] = kDigits[value & 0xF];
    return text;
}

// Whoever runs a switch may wait for the lock, whichever user or integrity
// level made it first: the elevated copy makes it for the player's own
// runs, a scheduled task as SYSTEM for the player's. Nobody gets more than
// waiting on it (which is all that taking and letting go of it needs).
// Built by hand: parsing the same from SDDL costs more than the lock.
class EveryoneMayWait {
public:
    EveryoneMayWait()
    {
        SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
        if (!::AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0,
                                        &everyone_))
            return;
        if (::InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
            ::InitializeAcl(acl(), sizeof aclBytes_, ACL_REVISION) &&
            ::AddAccessAllowedAce(acl(), ACL_REVISION, SYNCHRONIZE, everyone_) &&
            ::SetSecurityDescriptorDacl(&descriptor_, TRUE, acl(), FALSE))
            attributes_.lpSecurityDescriptor = &descriptor_;
    }
    ~EveryoneMayWait()
    {
        if (everyone_)
            ::FreeSid(everyone_);
    }
    EveryoneMayWait(const EveryoneMayWait&) = delete;
    EveryoneMayWait& operator=(const EveryoneMayWait&) = delete;

    // The system's default security when the above could not be built.
    SECURITY_ATTRIBUTES* attributes() { return &attributes_; }

private:
    PACL acl() { return reinterpret_cast<PACL>(aclBytes_); }

    PSID everyone_ = nullptr;
    alignas(DWORD) BYTE aclBytes_[64];
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{sizeof attributes_, nullptr, FALSE};
};

}  // namespace

std::wstring folderLockName(const std::wstring& folder)
{
    return folderLockName(OpenFolder(folder));
}

std::wstring folderLockName(const OpenFolder& opened)
{
    std::wstring path = absolutePath(opened.path());
    // A second look only for a folder that Windows reports as reached
    // through this computer's own share (a letter mapped to "\\localhost\d$").
    std::optional<std::wstring> final = opened.finalPath();
    for (int look = 0; look < 2 && final; ++look) {
        const std::wstring reached = absolutePath(*final);
        path = ownShareAsDrive(reached);
        if (path == reached || look == 1)
            break;
        final = OpenFolder(path).finalPath();
    }
    // A path may be longer than a mutex's name may be: its 64-bit FNV-1a
    // hash stands for it.
    unsigned long long hash = 14695981039346656037ull;
    for (const wchar_t c : comparablePath(path)) {
        hash = (hash ^ static_cast<unsigned short>(c)) * 1099511628211ull;
    }
    return L"Global\\kestrune-switch-" + hex(hash);
}

FolderLock::FolderLock(const OpenFolder& folder, const std::wstring& reportedAs)
{
    const std::wstring name = folderLockName(folder);
    EveryoneMayWait security;
    // Another switch's lock refuses our make (it lets us wait on it, not
    // change it); that switch may end and close it before our open, and the
    // open finds nothing: the lock is free, ours to make again. Each round
    // means that another switch of the folder ended; a folder switched
    // without a pause from elsewhere is in use, as with a lock held too long.
    for (int attempt = 0;; ++attempt) {
        // Made here, it is ours at once: no other switch of the folder is
        // under way, and the wait is a call to the system saved on every
        // switch.
        mutex_.reset(::CreateMutexW(security.attributes(), TRUE, name.c_str()));
        if (mutex_ && ::GetLastError() != ERROR_ALREADY_EXISTS)
            return;
        if (mutex_ || ::GetLastError() != ERROR_ACCESS_DENIED)
            break;
        seams::afterLockMakeRefused();
        mutex_.reset(::OpenMutexW(SYNCHRONIZE, FALSE, name.c_str()));
        if (mutex_ || ::GetLastError() != ERROR_FILE_NOT_FOUND)
            break;
        if (attempt == kLockMakeAttempts)
            throwInUse(reportedAs);
    }
    if (!mutex_) {
        const DWORD error = ::GetLastError();
        // A lock we may not even wait for is kept by someone else all the
        // same: their switch is under way, as far as we can tell.
        if (error == ERROR_ACCESS_DENIED)
            throwInUse(reportedAs);
        throwSystemError(error);
    }
    // Told as a wait for another switch, and ended by a cancel of ours.
    switch (SwitchWaits::ofThisThread().waitForOtherSwitch(mutex_.get(), seams::folderLockWaitMs)) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED:  // its owner was killed: the switch looks at the files afresh
        return;
    case WAIT_TIMEOUT:
        mutex_.reset();
        throwInUse(reportedAs);
    default: {
        const DWORD error = ::GetLastError();
        mutex_.reset();
        throwSystemError(error);
    }
    }
}

FolderLock::~FolderLock()
{
    ::ReleaseMutex(mutex_.get());
}

}  // namespace kestrune
