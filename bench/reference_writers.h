// The references of figure a.: programs as small as can be that put the
// payload bytes into the game folder, written with bare Win32 calls and none
// of the program's own code, so that what they cost is what the job costs.
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace bench {

struct Version {
    bool isA;
    const wchar_t* client;
    const wchar_t* server;
};
constexpr Version kVersions[] = {{true, L"ET_A", L"ETDED_A"}, {false, L"ET_B", L"ETDED_B"}};

// The bytes of one embedded payload, looked up once, outside any timing.
struct RawPayload {
    const std::byte* data;
    DWORD size;
};
RawPayload rawPayload(const wchar_t* name);

// [version][0: client, 1: server]
using RawPayloads = std::array<std::array<RawPayload, 2>, 2>;
RawPayloads rawPayloads();

// The least that puts these bytes into that file: written in place, a file
// half-written if the run ends in the middle.
void writeInPlace(const RawPayload& payload, const std::wstring& path);

// The least that replaces a file all or nothing: a temporary file beside
// the target, flushed, then renamed over it by name (MoveFileExW).
void writeThroughRename(const RawPayload& payload, const std::wstring& path);

// The least program that does the whole job: the file it replaces is read
// once and compared with the payloads it could be (both versions of that
// file); one that is none of them is kept by a hard link, unless a backup
// found holds the same bytes, under the first of <target>.bak, .bak2, ...
// that the backups found leave free (<target>.bak when none were looked
// for); then a temporary file is written, flushed and renamed over the
// target through the handle it was written with. The buffers are kept from
// one call to the next, as the least program would keep them.
class WholeJobWriter {
public:
    // Whether the replaced file was none of the payloads (and is kept).
    bool replace(const RawPayload& payload, const std::wstring& path,
                 const std::array<RawPayload, 2>& known,
                 const std::vector<std::wstring>& backupsFound = {});

private:
    std::vector<std::byte> old_;
    std::vector<std::byte> backup_;
};

// The least look that tells whether a change is needed, before any lock is
// taken: the file opened shared with everyone, its size, and, of the same
// size, its bytes read piece by piece to the first that differs.
bool holds(const RawPayload& payload, const std::wstring& path);

// The least that keeps the promises the program keeps around the files'
// work, for the game's folder and its two files, once a change is needed:
// one switch at a time per folder, by a lock file in it
// (kestrune-bench.lock) opened with no sharing and deleted on close, which
// the file system holds whatever name the folder is reached by; and, when
// listed, the folder opened once and one listing of it that deletes a
// killed run's temporary files (<file>.bench.tmp) and finds the backups
// (<file>.bak...). Unlisted, it keeps the lock alone.
class LockedFolder {
public:
    static constexpr const wchar_t* kFiles[] = {L"ET.exe", L"ETDED.exe"};

    LockedFolder(const std::wstring& folder, bool listed);
    LockedFolder(const LockedFolder&) = delete;
    LockedFolder& operator=(const LockedFolder&) = delete;
    ~LockedFolder();

    // The names of the backups found of kFiles[file], as the listing gave them.
    const std::vector<std::wstring>& backupsOf(int file) const { return backups_[file]; }

private:
    HANDLE lock_;
    HANDLE folder_ = INVALID_HANDLE_VALUE;
    std::vector<std::wstring> backups_[2];
};

}  // namespace bench
