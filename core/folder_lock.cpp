#include "folder_lock.h"

#include "error.h"
#include "file_identity.h"
#include "refused_file.h"
#include "texts.h"

#include <sddl.h>

#include <optional>

namespace kestrune {

namespace seams {
DWORD folderLockWaitMs = 10000;
}

namespace {

std::wstring hex(unsigned long value)
{
    constexpr wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring text(8, L'0');
    for (int i = 7; i >= 0; --i, value >>= 4)
        text[i] = kDigits[value & 0xF];
    return text;
}

// Whoever runs a switch may wait for the lock, whichever user or integrity
// level made it first: the elevated copy makes it for the player's own
// runs, a scheduled task as SYSTEM for the player's. Nobody gets more than
// waiting on it and letting it go.
struct EveryoneMayWait {
    EveryoneMayWait()
    {
        if (::ConvertStringSecurityDescriptorToSecurityDescriptorW(
                L"D:(A;;0x00100001;;;WD)(A;;GA;;;SY)(A;;GA;;;BA)S:(ML;;NW;;;LW)", SDDL_REVISION_1,
                &descriptor, nullptr))
            attributes.lpSecurityDescriptor = descriptor;
    }
    ~EveryoneMayWait()
    {
        if (descriptor)
            ::LocalFree(descriptor);
    }
    EveryoneMayWait(const EveryoneMayWait&) = delete;
    EveryoneMayWait& operator=(const EveryoneMayWait&) = delete;

    PSECURITY_DESCRIPTOR descriptor = nullptr;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
};

}  // namespace

std::wstring folderLockName(const std::wstring& folder)
{
    std::wstring name = L"Global\\kestrune-switch-";
    if (const std::optional<FileIdentity> identity = identityOf(folder))
        return name + hex(identity->volume) + L"-" + hex(identity->indexHigh) +
               hex(identity->indexLow);
    // A backslash would name a namespace: the path's are replaced.
    std::wstring path = fullPathOf(folder);
    ::CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
    for (wchar_t& c : path)
        if (c == L'\\')
            c = L'/';
    return name + path;
}

FolderLock::FolderLock(const std::wstring& folder, const std::wstring& reportedAs)
{
    const std::wstring name = folderLockName(folder);
    EveryoneMayWait security;
    mutex_.reset(::CreateMutexW(&security.attributes, FALSE, name.c_str()));
    if (!mutex_ && ::GetLastError() == ERROR_ACCESS_DENIED)
        // Made by someone who lets us wait on it, not change it.
        mutex_.reset(::OpenMutexW(SYNCHRONIZE, FALSE, name.c_str()));
    if (!mutex_) {
        const DWORD error = ::GetLastError();
        // A lock we may not even wait for is kept by someone else all the
        // same: their switch is under way, as far as we can tell.
        if (error == ERROR_ACCESS_DENIED)
            throwInUse(reportedAs);
        throw Error(systemErrorText(error));
    }
    switch (::WaitForSingleObject(mutex_.get(), seams::folderLockWaitMs)) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED:  // its owner was killed: the switch looks at the files afresh
        return;
    case WAIT_TIMEOUT:
        mutex_.reset();
        throwInUse(reportedAs);
    default: {
        const DWORD error = ::GetLastError();
        mutex_.reset();
        throw Error(systemErrorText(error));
    }
    }
}

FolderLock::~FolderLock()
{
    ::ReleaseMutex(mutex_.get());
}

}  // namespace kestrune
