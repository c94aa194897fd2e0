/*
 * Puts payload bytes into files by three routes of rising care, and takes a per-folder mutex for
 * the caller who wants one. Payloads are views into the resources of the running executable.
 * Writing in place is the simplest route, and the rename by name is built on it with a temporary
 * file. The whole-job route first compares the old file with the known payloads, links it to a
 * backup if it matches neither, then renames the new file through its open handle. Failures that
 * are checked go to die with the path or name concerned.
 */
#include "reference_writers.h"

#include "bench_support.h"

#include <cstring>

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

// Reads the whole file at path into bytes with one ReadFile; false when it
// is none of the sizes that could match, without reading it.
bool readIfSizeMatches(const std::wstring& path, const std::array<RawPayload, 2>& known,
                       std::vector<std::byte>& bytes)
{
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        die(L"reference writer: cannot open " + path);
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(file, &size))
        die(L"reference writer: no size for " + path);
    // Compared as 64-bit values: a file 4 GiB longer than a payload is no match, and the casts to
    // DWORD below lose nothing.
    const bool possible = size.QuadPart == known[0].size || size.QuadPart == known[1].size;
    if (possible) {
        if (bytes.size() < static_cast<size_t>(size.QuadPart))
            bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        if (!::ReadFile(file, bytes.data(), static_cast<DWORD>(size.QuadPart), &read, nullptr) ||
            read != size.QuadPart)
            die(L"reference writer: cannot read " + path);
        // Shrinking keeps the vector's capacity, so a larger file read later can reuse the memory.
        // The size must be exact because replace compares it.
        bytes.resize(read);
    }
    ::CloseHandle(file);
    // On false, bytes still holds whatever an earlier call left there, so the caller must not look
    // at it.
    return possible;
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
                             const std::array<RawPayload, 2>& known)
{
    bool isKnown = false;
    if (readIfSizeMatches(path, known, old_)) {
        for (const RawPayload& candidate : known)
            isKnown = isKnown || (old_.size() == candidate.size &&
                                  std::memcmp(old_.data(), candidate.data, candidate.size) == 0);
    }
    // The link gives the old data a second name without copying it, so it must come before the
    // rename takes the first name away. CreateHardLinkW fails if the backup name exists: the
    // caller deletes old backups first.
    if (!isKnown && !::CreateHardLinkW((path + L".bak").c_str(), path.c_str(), nullptr))
        die(L"reference writer: cannot keep " + path);

    // DELETE: renamed through this handle, without opening it again by name.
    const std::wstring temporary = path + L".bench.tmp";
    HANDLE file = createForWriting(temporary, GENERIC_WRITE | DELETE);
    writeAndFlush(file, payload, temporary);
    // The length is in bytes and leaves out the terminator: a path of 11 characters gives 22.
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

FolderMutex::FolderMutex(const std::wstring& folder)
{
    // A path may be longer than a mutex's name: its 64-bit FNV-1a hash.
    unsigned long long hash = 14695981039346656037ull;
    // Unsigned overflow wraps, as the hash needs. Case is not folded, so two spellings of one
    // folder give two mutexes.
    for (const wchar_t c : folder)
        hash = (hash ^ static_cast<unsigned short>(c)) * 1099511628211ull;
    std::wstring name = L"Global\\kestrune-bench-0000000000000000";
    // Hex digits overwrite the zeros from the right: a hash of 0x1f ends the name in 001f. Sixteen
    // digits hold all 64 bits, so the prefix is not reached.
    for (size_t i = name.size(); hash; hash >>= 4)
        name[--i] = L"0123456789abcdef"[hash & 0xF];
    // TRUE makes the caller the owner only if the mutex is new. For an existing one ownership
    // comes from the wait below.
    mutex_ = ::CreateMutexW(nullptr, TRUE, name.c_str());
    if (!mutex_)
        die(L"reference lock: cannot make the mutex");
    // Nothing else takes it here: a wait that does not end at once is a fault.
    if (::GetLastError() == ERROR_ALREADY_EXISTS &&
        ::WaitForSingleObject(mutex_, 10000) != WAIT_OBJECT_0)
        die(L"reference lock: cannot take the mutex");
}

// A mutex belongs to a thread, so the object must be destroyed on the thread that made it.
FolderMutex::~FolderMutex()
{
    ::ReleaseMutex(mutex_);
    ::CloseHandle(mutex_);
}

}  // namespace bench
