#include "files/file_identity.h"

#include "files/path.h"
#include "unique.h"

#include <string_view>
#include <vector>

namespace kestrune {

namespace seams {
GetFileInformationFunction getFileInformation = ::GetFileInformationByHandle;
}

namespace {

// Opened for its attributes alone, shared with everyone: a running program's
// image, a file held with no sharing and a folder the user may not write to
// all open so. FILE_FLAG_BACKUP_SEMANTICS: the only way to open a folder; for
// a file it changes nothing without the backup privilege.
unique_hfile openForAttributes(const std::wstring& path, DWORD flags = 0)
{
    return unique_hfile(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags,
                                      nullptr));
}

// Where the open file really is, as the system's own device names it
// ("\Device\HarddiskVolume2\..."), which every volume has, lettered or
// not; nothing when the volume will not say.
std::optional<std::wstring> finalPathOf(HANDLE file)
{
    // Room for the longest path Windows has.
    std::vector<wchar_t> final(32768);
    const DWORD length = ::GetFinalPathNameByHandleW(
        file, final.data(), static_cast<DWORD>(final.size()), VOLUME_NAME_NT);
    if (length == 0 || length >= final.size())
        return std::nullopt;
    return std::wstring(final.data(), length);
}

}  // namespace

std::optional<FileIdentity> identityOf(const std::wstring& path)
{
    const unique_hfile file = openForAttributes(path);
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

bool isPlainFile(const std::wstring& path)
{
    const unique_hfile file = openForAttributes(path, FILE_FLAG_OPEN_REPARSE_POINT);
    BY_HANDLE_FILE_INFORMATION info;
    if (!file || !seams::getFileInformation(file.get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return false;
    // A link made by another system that the volume shows as a plain file
    // (Wine shows a Linux one so, and deletes through it) ends under another
    // name. Only the file name is compared: the folder may be reached by
    // another spelling (a mapped letter, a junction on the way).
    const unique_hfile followed = openForAttributes(path);
    const std::optional<std::wstring> final = followed ? finalPathOf(followed.get()) : std::nullopt;
    return !final || sameNameIgnoringCase(fileNameOf(*final), fileNameOf(path));
}

bool reaches(const std::wstring& path, const std::wstring& target)
{
    const unique_hfile file = openForAttributes(path);
    const unique_hfile other = openForAttributes(target);
    if (!file || !other)
        return false;  // one of them is not there: nothing reaches through it
    const std::optional<std::wstring> final = finalPathOf(file.get());
    const std::optional<std::wstring> targetFinal = finalPathOf(other.get());
    if (final && targetFinal)
        return sameNameIgnoringCase(*final, *targetFinal);
    const std::optional<FileIdentity> identity = identityOf(path);
    const std::optional<FileIdentity> targetIdentity = identityOf(target);
    return !identity || !targetIdentity || identity == targetIdentity;
}

}  // namespace kestrune
