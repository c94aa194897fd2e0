#include "files/file_identity.h"

#include "files/path.h"
#include "unique.h"

#include <string_view>

namespace kestrune {

namespace seams {
GetFileInformationFunction getFileInformation = ::GetFileInformationByHandle;
}

std::optional<FileIdentity> identityOf(const std::wstring& path)
{
    // FILE_FLAG_BACKUP_SEMANTICS: the only way to open a folder; for a file
    // it changes nothing without the backup privilege.
    const unique_hfile file(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                          nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!file || !seams::getFileInformation(file.get(), &info))
        return std::nullopt;
    if (info.nFileIndexHigh == 0 && info.nFileIndexLow == 0)
        return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow,
                        info.nNumberOfLinks};
}

bool sameFile(const std::wstring& first, const std::wstring& second)
{
    const std::optional<FileIdentity> identity = identityOf(first);
    if (!identity || identity != identityOf(second))
        return false;
    if (identity->links > 1)
        return true;
    // One name only: two different names of one folder are then two files,
    // and a volume that says otherwise gives no identities. In two folders
    // it may be a second spelling of the same one (another drive letter).
    const std::wstring a = comparablePath(first), b = comparablePath(second);
    return a == b || folderOf(a) != folderOf(b);
}

}  // namespace kestrune
