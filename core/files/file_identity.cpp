#include "files/file_identity.h"

#include "files/path.h"
#include "unique.h"

#include <initializer_list>
#include <string_view>
#include <utility>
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

// Where the open file really is, spelled with volumeName's form of the
// volume; nothing when the volume will not say.
std::optional<std::wstring> finalPathOf(HANDLE file, DWORD volumeName)
{
    // Room for the longest path Windows has.
    std::vector<wchar_t> final(32768);
    const DWORD length = ::GetFinalPathNameByHandleW(
        file, final.data(), static_cast<DWORD>(final.size()), volumeName);
    if (length == 0 || length >= final.size())
        return std::nullopt;
    return std::wstring(final.data(), length);
}

// The final paths of both open files, in the first form of the volume that
// gives both: its drive letter ("\\?\C:\..."), else the system's own
// device name ("\Device\HarddiskVolume2\..."), which a volume without a
// letter has (Wine gives only the first for a drive it does not know as a
// device).
std::optional<std::pair<std::wstring, std::wstring>> finalPathsOf(HANDLE first, HANDLE second)
{
    for (const DWORD volumeName : {VOLUME_NAME_DOS, VOLUME_NAME_NT}) {
        std::optional<std::wstring> a = finalPathOf(first, volumeName);
        std::optional<std::wstring> b = finalPathOf(second, volumeName);
        if (a && b)
            return std::pair(std::move(*a), std::move(*b));
    }
    return std::nullopt;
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
    const auto final = followed ? finalPathsOf(followed.get(), followed.get()) : std::nullopt;
    return !final || sameNameIgnoringCase(fileNameOf(final->first), fileNameOf(path));
}

bool reaches(const std::wstring& path, const std::wstring& target)
{
    const unique_hfile file = openForAttributes(path);
    const unique_hfile other = openForAttributes(target);
    if (!file || !other)
        return false;  // one of them is not there: nothing reaches through it
    if (const auto finals = finalPathsOf(file.get(), other.get()))
        return sameNameIgnoringCase(finals->first, finals->second);
    // One file with one name under two is a link that leads to it; with more
    // names it may be a second one of them.
    const std::optional<FileIdentity> identity = identityOf(path);
    const std::optional<FileIdentity> targetIdentity = identityOf(target);
    return !identity || !targetIdentity || (identity == targetIdentity && identity->links == 1);
}

}  // namespace kestrune
