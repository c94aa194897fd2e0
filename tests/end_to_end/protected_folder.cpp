/*
 * Bind-mounts folders through the Unix shell and unmounts them in the destructors. Whether a mount
 * took effect is learnt afterwards from refusesWrites() or shows(), which try a real probe file.
 * lift() turns the mount writable but leaves it in place, so the destructor still has it to
 * unmount.
 */
#include "end_to_end/protected_folder.h"

#include "support.h"
#include "unique.h"

#include <windows.h>

#include <stdexcept>

namespace kestrune::test {

ProtectedFolder::ProtectedFolder(const std::wstring& folder)
    : folder_(folder), unixPath_(unixPathOf(folder))
{
    // Paths under the build tree have no quotes; single quotes keep spaces.
    const std::string path = "'" + unixPath_ + "'";
    // The folder is first bound onto itself, since the read-only remount needs an existing mount
    // point there.
    runShell("mount --bind " + path + " " + path + " && mount -o remount,ro,bind " + path +
             " 2>/dev/null");
    mounted_ = true;
}

ProtectedFolder::~ProtectedFolder()
{
    if (mounted_)
        runShell("umount '" + unixPath_ + "' 2>/dev/null");
}

bool ProtectedFolder::refusesWrites() const
{
    const std::wstring probe = folder_ + L"\\kestrune-probe.tmp";
    unique_hfile file(::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    const DWORD error = ::GetLastError();
    if (file) {
        // Opened without sharing, the probe must be closed before it can be deleted.
        file.reset();
        ::DeleteFileW(probe.c_str());
        return false;
    }
    // Other errors, such as a leftover probe failing CREATE_NEW, do not count as protection.
    return error == ERROR_ACCESS_DENIED;
}

SecondName::SecondName(const std::wstring& folder, const std::wstring& at)
    : folder_(folder), path_(at), unixPath_(unixPathOf(at))
{
    runShell("mount --bind '" + unixPathOf(folder) + "' '" + unixPath_ + "' 2>/dev/null");
}

SecondName::~SecondName() { runShell("umount '" + unixPath_ + "' 2>/dev/null"); }

bool SecondName::shows() const
{
    const std::wstring probe = L"kestrune-probe.tmp";
    writeFile(folder_ + L"\\" + probe, {});
    // Written under one name and looked up under the other.
    const bool shown = ::GetFileAttributesW((path_ + L"\\" + probe).c_str()) != INVALID_FILE_ATTRIBUTES;
    ::DeleteFileW((folder_ + L"\\" + probe).c_str());
    return shown;
}

void ProtectedFolder::lift()
{
    runShell("mount -o remount,rw,bind '" + unixPath_ + "'");
    if (refusesWrites())
        throw std::runtime_error("the folder still refuses writes");
}

}  // namespace kestrune::test
