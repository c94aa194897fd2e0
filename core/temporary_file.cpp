/*
 * Builds a file under a temporary name beside its target and moves it into place only once it is
 * complete, so the target is never seen half written. The order is construct, write(), close(),
 * then replace() or renameTo(): the handle shares nothing, so the moves, which go by path, need it
 * closed first. A non-empty path_ means the temporary is still ours to delete, and a successful
 * move empties it. The free functions delete temporaries that earlier runs left, recognised by the
 * same marker.
 */
#include "temporary_file.h"

#include "error.h"
#include "texts.h"

namespace kestrune {

namespace {

constexpr wchar_t kMarker[] = L".kestrune-";

}  // namespace

TemporaryFile::TemporaryFile(const std::wstring& target, const std::wstring& reportedAs)
    : target_(target), reportedAs_(reportedAs.empty() ? target : reportedAs)
{
    const std::wstring stem = target + kMarker + toDecimal(::GetCurrentProcessId()) + L"-";
    for (unsigned attempt = 0;; ++attempt) {
        // For target C:\ET\ET.exe and process 1234 the first name is
        // C:\ET\ET.exe.kestrune-1234-0.tmp. CREATE_NEW refuses a name already in use, and only
        // that refusal moves on to the next number, up to 100.
        path_ = stem + toDecimal(attempt) + L".tmp";
        file_.reset(::CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr,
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
    // Closed before the delete, which the unshared handle would otherwise refuse.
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

void TemporaryFile::close()
{
    if (!::FlushFileBuffers(file_.get()))
        throw Error(texts::kWriteError);
    // Released before closing, so the destructor cannot close the same handle again if this fails;
    // path_ stays set, so the file is still deleted.
    if (!::CloseHandle(file_.release()))
        throw Error(texts::kWriteError);
}

// A virus scanner may still hold the file it just saw being closed: retry
// briefly on the errors that causes.
void TemporaryFile::replace()
{
    constexpr int kAttempts = 5;
    for (int attempt = 1;; ++attempt) {
        if (::MoveFileExW(path_.c_str(), target_.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            path_.clear();
            return;
        }
        const DWORD error = ::GetLastError();
        const bool transient = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
        // Five tries with four pauses of 100 ms: a held target blocks the caller for about 400 ms
        // before the throw.
        if (!transient || attempt == kAttempts)
            throwCannotCreate(target_, error);
        ::Sleep(100);
    }
}

bool TemporaryFile::renameTo(const std::wstring& name)
{
    // Without MOVEFILE_REPLACE_EXISTING: a file already under that name stays.
    if (::MoveFileExW(path_.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH)) {
        path_.clear();
        return true;
    }
    const DWORD error = ::GetLastError();
    // path_ is kept here, so the caller can try another name.
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
        return false;
    throwCannotCreate(name, error);
}

void removeLeftoverTemporaries(const std::wstring& target)
{
    const size_t slash = target.find_last_of(L"\\/");
    // C:\ET\ET.exe gives 6: the folder keeps its trailing backslash, which the overload below
    // relies on when it appends names.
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
            // The length test comes first because the comparison reads prefix.size() characters of
            // found.
            if (found.size() > prefix.size() &&
                ::CompareStringOrdinal(found.data(), static_cast<int>(prefix.size()), prefix.c_str(),
                                       static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL)
                return true;
        }
        return false;
    };
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((folder + L"*" + kMarker + L"*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && isLeftoverOfOneOf(found.cFileName))
            ::DeleteFileW((folder + found.cFileName).c_str());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

}  // namespace kestrune
