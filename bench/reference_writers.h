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
// file); one that is none of them is kept under <target>.bak by a hard link;
// then a temporary file is written, flushed and renamed over the target
// through the handle it was written with. The read buffer is kept from one
// call to the next, as the least program would keep one.
class WholeJobWriter {
public:
    // Whether the replaced file was none of the payloads (and was kept).
    bool replace(const RawPayload& payload, const std::wstring& path,
                 const std::array<RawPayload, 2>& known);

private:
    std::vector<std::byte> old_;
};

// The least that keeps one switch at a time per folder, the guarantee the
// program gives with its lock: a named mutex, named after the folder as
// given, made and taken in one call (waited for only when another program
// has it), then let go and closed once the switch is over.
class FolderMutex {
public:
    explicit FolderMutex(const std::wstring& folder);
    FolderMutex(const FolderMutex&) = delete;
    FolderMutex& operator=(const FolderMutex&) = delete;
    ~FolderMutex();

private:
    HANDLE mutex_;
};

}  // namespace bench
