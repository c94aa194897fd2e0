#include "files/open_folder.h"

#include "files/path.h"

#include <string_view>
#include <vector>

namespace kestrune {

namespace {

// The name a long path needs to be opened: "\\?\C:\..." or
// "\\?\UNC\server\share\..." for an absolutePath, which has no such prefix.
std::wstring withLongPathPrefix(const std::wstring& absolute)
{
    const std::wstring_view path = absolute;
    if (path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\"))
        return absolute;  // a volume's GUID path or a device
    if (path.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + absolute.substr(2);
    return L"\\\\?\\" + absolute;
}

// Shared with everyone: no other program's open is refused meanwhile.
unique_hfile openForListing(const std::wstring& path)
{
    return unique_hfile(::CreateFileW(path.c_str(), FILE_LIST_DIRECTORY,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

}  // namespace

OpenFolder::OpenFolder(const std::wstring& folder)
    : path_(withLongPathPrefix(ownShareAsDrive(absolutePath(folder))))
{
    handle_ = openForListing(path_);
}

std::wstring OpenFolder::pathOf(std::wstring_view name) const
{
    std::wstring file = path_;
    if (!file.ends_with(L'\\'))
        file += L'\\';
    return file.append(name);
}

void OpenFolder::forEachFile(const std::function<void(std::wstring_view)>& each) const
{
    // A folder that could not be opened at all is tried once more, as a
    // search by name would: a share may have missed one answer.
    unique_hfile again;
    if (!handle_)
        again = openForListing(path_);
    const unique_hfile& listing = handle_ ? handle_ : again;
    if (!listing)
        return;
    const HANDLE listed = listing.get();
    // From the start each time, whatever a listing before it read.
    std::vector<std::byte> buffer(16 * 1024);
    for (FILE_INFO_BY_HANDLE_CLASS kind = FileFullDirectoryRestartInfo;
         ::GetFileInformationByHandleEx(listed, kind, buffer.data(),
                                        static_cast<DWORD>(buffer.size()));
         kind = FileFullDirectoryInfo) {
        for (size_t at = 0;;) {
            const auto* entry = reinterpret_cast<const FILE_FULL_DIR_INFO*>(buffer.data() + at);
            if (!(entry->FileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                each(std::wstring_view(entry->FileName, entry->FileNameLength / sizeof(wchar_t)));
            if (entry->NextEntryOffset == 0)
                break;
            at += entry->NextEntryOffset;
        }
    }
}

}  // namespace kestrune
