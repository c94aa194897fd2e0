#include "files/file_contents.h"

#include "files/file_identity.h"
#include "unique.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace kestrune {

namespace {

// Small enough to stay out of the memory figure, large enough that a game
// executable is a few dozen reads.
constexpr DWORD kPiece = 64 * 1024;

unique_hfile openForReading(const std::wstring& path)
{
    // Shared with everyone: looking must not get in the way of a running game
    // or another instance.
    return unique_hfile(::CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

bool sizeOf(HANDLE file, unsigned long long& size)
{
    LARGE_INTEGER value;
    if (!::GetFileSizeEx(file, &value))
        return false;
    size = static_cast<unsigned long long>(value.QuadPart);
    return true;
}

// Reads exactly size bytes at the file's current position.
bool readExactly(HANDLE file, std::byte* buffer, DWORD size)
{
    DWORD read = 0;
    return ::ReadFile(file, buffer, size, &read, nullptr) && read == size;
}

}  // namespace

int matchingContents(HANDLE file, std::span<const Bytes> candidates)
{
    unsigned long long size = 0;
    if (!sizeOf(file, size))
        return -1;
    // Still in the running: same size, and equal so far.
    std::vector<bool> alive(candidates.size());
    bool any = false;
    for (size_t i = 0; i < candidates.size(); ++i)
        any |= alive[i] = candidates[i].size() == size;
    if (!any)
        return -1;

    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(file, start, nullptr, FILE_BEGIN))
        return -1;
    const auto buffer = std::make_unique<std::byte[]>(kPiece);
    for (unsigned long long offset = 0; offset < size && any; offset += kPiece) {
        const DWORD piece = static_cast<DWORD>(std::min<unsigned long long>(kPiece, size - offset));
        if (!readExactly(file, buffer.get(), piece))
            return -1;
        any = false;
        for (size_t i = 0; i < candidates.size(); ++i) {
            if (alive[i])
                any |= alive[i] =
                    std::memcmp(buffer.get(), candidates[i].data() + offset, piece) == 0;
        }
    }
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (alive[i])
            return static_cast<int>(i);
    }
    return -1;
}

int matchingContents(const std::wstring& path, std::span<const Bytes> candidates)
{
    const unique_hfile file = openForReading(path);
    return file ? matchingContents(file.get(), candidates) : -1;
}

bool holdsPayload(const std::wstring& path, Bytes bytes)
{
    return matchingContents(path, std::span(&bytes, 1)) == 0;
}

namespace {

bool sameContents(HANDLE a, HANDLE b)
{
    unsigned long long sizeA = 0, sizeB = 0;
    if (!sizeOf(a, sizeA) || !sizeOf(b, sizeB) || sizeA != sizeB)
        return false;
    const auto bufferA = std::make_unique<std::byte[]>(kPiece);
    const auto bufferB = std::make_unique<std::byte[]>(kPiece);
    for (unsigned long long offset = 0; offset < sizeA; offset += kPiece) {
        const DWORD piece = static_cast<DWORD>(std::min<unsigned long long>(kPiece, sizeA - offset));
        if (!readExactly(a, bufferA.get(), piece) || !readExactly(b, bufferB.get(), piece) ||
            std::memcmp(bufferA.get(), bufferB.get(), piece) != 0)
            return false;
    }
    return true;
}

}  // namespace

bool sameContents(const std::wstring& first, const std::wstring& second)
{
    const unique_hfile a = openForReading(first);
    const unique_hfile b = openForReading(second);
    return a && b && sameContents(a.get(), b.get());
}

bool sameContents(HANDLE first, const std::wstring& second)
{
    LARGE_INTEGER start{};
    const unique_hfile b = openForReading(second);
    return b && ::SetFilePointerEx(first, start, nullptr, FILE_BEGIN) &&
           sameContents(first, b.get());
}

bool sameFileOrContents(const std::wstring& first, const std::wstring& second)
{
    // By identity first: that asks for no access to the contents, which a
    // program holding the file with no sharing would refuse.
    return sameFile(first, second) || sameContents(first, second);
}

}  // namespace kestrune
