#include "reference_writers.h"

#include "bench_support.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace bench {

namespace {

HANDLE createForWriting(const std::wstring& path, DWORD access)
{
    // Share mode 0 keeps others from opening the file until the handle is closed. CREATE_ALWAYS
    // empties an existing file, so a longer old one leaves no tail behind the payload.
    HANDLE file = ::CreateFileW(path.c_str(), access, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        die(L"reference writer: cannot create " + path);
    return file;
}

void writeAndFlush(HANDLE file, const RawPayload& payload, const std::wstring& path)
{
    DWORD written = 0;
    // WriteFile can succeed with fewer bytes than asked for, so the count is checked as well as
    // the result.
    if (!::WriteFile(file, payload.data, payload.size, &written, nullptr) ||
        written != payload.size)
        die(L"reference writer: short write to " + path);
    // The flush puts the disk write inside the timing, and before any rename that gives the data
    // its final name.
    if (!::FlushFileBuffers(file))
        die(L"reference writer: cannot flush " + path);
}

// Reads the whole file at path into bytes, with one ReadFile.
void readWhole(const std::wstring& path, std::vector<std::byte>& bytes)
{
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        die(L"reference writer: cannot open " + path);
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(file, &size))
        die(L"reference writer: no size for " + path);
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
        read != bytes.size())
        die(L"reference writer: cannot read " + path);
    ::CloseHandle(file);
}

bool same(const std::vector<std::byte>& bytes, const std::byte* data, size_t size)
{
    return bytes.size() == size && std::memcmp(bytes.data(), data, size) == 0;
}

bool equalIgnoringCase(std::wstring_view a, std::wstring_view b)
{
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

RawPayload rawPayload(const wchar_t* name)
{
    HRSRC info = ::FindResourceW(nullptr, name, RT_RCDATA);
    HGLOBAL loaded = info ? ::LoadResource(nullptr, info) : nullptr;
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    if (!data)
        die(std::wstring(L"no resource ") + name);
    // The pointer stays valid as long as the executable is loaded, and nothing has to be freed.
    return {static_cast<const std::byte*>(data), ::SizeofResource(nullptr, info)};
}

RawPayloads rawPayloads()
{
    RawPayloads raw;
    for (int v = 0; v < 2; ++v)
        raw[v] = {rawPayload(kVersions[v].client), rawPayload(kVersions[v].server)};
    return raw;
}

void writeInPlace(const RawPayload& payload, const std::wstring& path)
{
    HANDLE file = createForWriting(path, GENERIC_READ | GENERIC_WRITE);
    writeAndFlush(file, payload, path);
    ::CloseHandle(file);
}

void writeThroughRename(const RawPayload& payload, const std::wstring& path)
{
    // Beside the target means on the same volume, where a rename moves no data.
    const std::wstring temporary = path + L".bench.tmp";
    // The handle is closed on return. Left open with share mode 0, it would make the rename fail.
    writeInPlace(payload, temporary);
    if (!::MoveFileExW(temporary.c_str(), path.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        die(L"reference writer: cannot rename over " + path);
}

bool WholeJobWriter::replace(const RawPayload& payload, const std::wstring& path,
                             const std::array<RawPayload, 2>& known,
                             const std::vector<std::wstring>& backupsFound)
{
    readWhole(path, old_);
    bool isKnown = false;
    for (const RawPayload& candidate : known)
        isKnown = isKnown || same(old_, candidate.data, candidate.size);
    if (!isKnown) {
        const std::wstring folder = path.substr(0, path.rfind(L'\\') + 1);
        bool alreadyKept = false;
        for (size_t i = 0; i < backupsFound.size() && !alreadyKept; ++i) {
            readWhole(folder + backupsFound[i], backup_);
            alreadyKept = same(backup_, old_.data(), old_.size());
        }
        auto taken = [&](const std::wstring& backup) {
            for (const std::wstring& found : backupsFound) {
                if (equalIgnoringCase(found, std::wstring_view(backup).substr(folder.size())))
                    return true;
            }
            return false;
        };
        std::wstring backup = path + L".bak";
        for (int number = 2; taken(backup); ++number)
            backup = path + L".bak" + std::to_wstring(number);
        if (!alreadyKept && !::CreateHardLinkW(backup.c_str(), path.c_str(), nullptr))
            die(L"reference writer: cannot keep " + path);
    }

    // DELETE: renamed through this handle, without opening it again by name.
    const std::wstring temporary = path + L".bench.tmp";
    HANDLE file = createForWriting(temporary, GENERIC_WRITE | DELETE);
    writeAndFlush(file, payload, temporary);
    const DWORD nameBytes = static_cast<DWORD>(path.size() * sizeof(wchar_t));
    std::vector<std::byte> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = nameBytes;
    std::memcpy(info->FileName, path.data(), nameBytes);
    if (!::SetFileInformationByHandle(file, FileRenameInfo, info,
                                      static_cast<DWORD>(buffer.size())))
        die(L"reference writer: cannot rename over " + path);
    ::CloseHandle(file);
    return !isKnown;
}

bool holds(const RawPayload& payload, const std::wstring& path)
{
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size;
    bool same = ::GetFileSizeEx(file, &size) && size.QuadPart == payload.size;
    constexpr DWORD kPiece = 64 * 1024;
    static std::byte piece[kPiece];
    for (DWORD at = 0; same && at < payload.size; at += kPiece) {
        const DWORD wanted = std::min(kPiece, payload.size - at);
        DWORD read = 0;
        same = ::ReadFile(file, piece, wanted, &read, nullptr) && read == wanted &&
               std::memcmp(piece, payload.data + at, wanted) == 0;
    }
    ::CloseHandle(file);
    return same;
}

LockedFolder::LockedFolder(const std::wstring& folder, bool listed)
{
    // Shared with nobody and deleted on close: any other open of it, by
    // whatever name of the folder, is refused while the switch runs.
    const std::wstring lock = folder + L"\\kestrune-bench.lock";
    lock_ = ::CreateFileW(lock.c_str(), DELETE, 0, nullptr, OPEN_ALWAYS,
                          FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    // Nothing else takes it here: a lock that is refused is a fault.
    if (lock_ == INVALID_HANDLE_VALUE)
        die(L"reference lock: cannot take " + lock);
    if (!listed)
        return;

    folder_ = ::CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder_ == INVALID_HANDLE_VALUE)
        die(L"reference lock: cannot open " + folder);

    // The handle is fresh: the listing starts at the folder's first entry.
    alignas(FILE_FULL_DIR_INFO) std::byte buffer[16 * 1024];
    while (::GetFileInformationByHandleEx(folder_, FileFullDirectoryInfo, buffer, sizeof buffer)) {
        for (size_t at = 0;;) {
            const auto* entry = reinterpret_cast<const FILE_FULL_DIR_INFO*>(buffer + at);
            const std::wstring_view found(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            for (int file = 0; file < 2; ++file) {
                const std::wstring_view stem = kFiles[file];
                const size_t shortest = stem.size() + 4;  // <file>.bak
                if (found.size() < shortest || !equalIgnoringCase(found.substr(0, stem.size()), stem))
                    continue;
                if (equalIgnoringCase(found.substr(stem.size()), L".bench.tmp"))
                    ::DeleteFileW((folder + L"\\" + std::wstring(found)).c_str());
                else if (equalIgnoringCase(found.substr(stem.size(), 4), L".bak"))
                    backups_[file].emplace_back(found);
            }
            if (entry->NextEntryOffset == 0)
                break;
            at += entry->NextEntryOffset;
        }
    }
    if (::GetLastError() != ERROR_NO_MORE_FILES)
        die(L"reference lock: cannot list " + folder);
}

LockedFolder::~LockedFolder()
{
    if (folder_ != INVALID_HANDLE_VALUE)
        ::CloseHandle(folder_);
    ::CloseHandle(lock_);
}

}  // namespace bench
