#include "switch/temporary_file.h"

#include "error.h"
#include "strings.h"
#include "switch/refused_file.h"
#include "texts.h"

#include <cstring>
#include <memory>
#include <vector>

namespace kestrune {

namespace seams {
SetFileInformationFunction setFileInformation = ::SetFileInformationByHandle;
}

namespace {

constexpr wchar_t kMarker[] = L".kestrune-";

}  // namespace

TemporaryFile::TemporaryFile(const std::wstring& target, const std::wstring& reportedAs)
    : target_(target), reportedAs_(reportedAs.empty() ? target : reportedAs)
{
    const std::wstring stem = target + kMarker + toDecimal(::GetCurrentProcessId()) + L"-";
    for (unsigned attempt = 0;; ++attempt) {
        path_ = stem + toDecimal(attempt) + L".tmp";
        // DELETE: the file is renamed through this handle (replace()).
        file_.reset(::CreateFileW(path_.c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file_)
            return;
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS || attempt == 100) {
            path_.clear();
            throwCannotCreate(reportedAs_, error);
        }
    }
}

TemporaryFile::~TemporaryFile()
{
    file_.reset();
    if (!path_.empty())
        ::DeleteFileW(path_.c_str());
}

void TemporaryFile::write(std::span<const std::byte> bytes)
{
    if (bytes.empty())
        return;
    DWORD written = 0;
    if (!::WriteFile(file_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                     nullptr) ||
        written != bytes.size())
        throw Error(texts::kWriteError);
}

void TemporaryFile::copyFrom(const std::wstring& source)
{
    unique_hfile from(::CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!from)
        throwCannotCreate(reportedAs_, ::GetLastError());
    constexpr DWORD kPiece = 64 * 1024;
    const auto buffer = std::make_unique<std::byte[]>(kPiece);
    for (;;) {
        DWORD read = 0;
        if (!::ReadFile(from.get(), buffer.get(), kPiece, &read, nullptr))
            throwCannotCreate(reportedAs_, ::GetLastError());
        if (read == 0)
            return;
        write({buffer.get(), read});
    }
}

void TemporaryFile::flush()
{
    if (!::FlushFileBuffers(file_.get()))
        throw Error(texts::kWriteError);
}

// Through the open handle rather than MoveFileExW on the closed file: the
// same rename, without opening the file again by name and closing it twice,
// which under Wine costs about 0.2 ms a file. The name is the full path: a
// bare name would be taken from the current folder, not from the file's.
DWORD renameOpenFile(HANDLE file, const std::wstring& name, bool replaceExisting)
{
    const DWORD nameBytes = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::vector<std::byte> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = replaceExisting;
    info->RootDirectory = nullptr;
    info->FileNameLength = nameBytes;
    std::memcpy(info->FileName, name.data(), nameBytes);
    return seams::setFileInformation(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size()))
               ? 0
               : ::GetLastError();
}

DWORD TemporaryFile::rename(const std::wstring& name, bool replaceExisting)
{
    const DWORD error = renameOpenFile(file_.get(), name, replaceExisting);
    if (error != 0)
        return error;
    path_.clear();
    // The file is in place and on the disk: closing the handle can no
    // longer change what the target holds, and a failure to close it (only
    // an invalid handle fails) is nothing the user could act on.
    file_.reset();
    return 0;
}

void TemporaryFile::replace(const std::function<bool()>& doneAfterAll)
{
    try {
        retryWhileHeld(target_, target_, [&] { return rename(target_, true); });
    } catch (...) {
        // Shared with nobody, the file would refuse the look at the target
        // should the rename have been done after all.
        file_.reset();
        if (!doneAfterAll())
            throw;
    }
}

DWORD TemporaryFile::tryReplace(const std::function<bool()>& doneAfterAll)
{
    const DWORD error = rename(target_, true);
    if (error == 0)
        return 0;
    file_.reset();
    return doneAfterAll() ? 0 : error;
}

bool TemporaryFile::renameTo(const std::wstring& name)
{
    // Without replacing: a file already under that name stays.
    const DWORD error = rename(name, false);
    if (error == 0)
        return true;
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
        return false;
    throwCannotCreate(name, error);
}

void removeLeftoverTemporaries(const std::wstring& target)
{
    const size_t slash = target.find_last_of(L"\\/");
    const size_t nameStart = slash == std::wstring::npos ? 0 : slash + 1;
    const std::wstring_view name = std::wstring_view(target).substr(nameStart);
    removeLeftoverTemporaries(target.substr(0, nameStart), std::span(&name, 1));
}

void removeLeftoverTemporaries(const std::wstring& folder, std::span<const std::wstring_view> names)
{
    // Whose file it is, without regard to case, as the system matches names:
    // <name>.kestrune-... for one of the names.
    auto isLeftoverOfOneOf = [&](std::wstring_view found) {
        for (const std::wstring_view name : names) {
            const std::wstring prefix = std::wstring(name) + kMarker;
            if (found.size() > prefix.size() &&
                ::CompareStringOrdinal(found.data(), static_cast<int>(prefix.size()), prefix.c_str(),
                                       static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL)
                return true;
        }
        return false;
    };
    WIN32_FIND_DATAW found;
    const unique_hfind search(::FindFirstFileW((folder + L"*" + kMarker + L"*.tmp").c_str(), &found));
    if (!search)
        return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && isLeftoverOfOneOf(found.cFileName))
            ::DeleteFileW((folder + found.cFileName).c_str());
    } while (::FindNextFileW(search.get(), &found));
}

}  // namespace kestrune
