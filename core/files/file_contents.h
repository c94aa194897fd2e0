// Whether a file on disk holds given bytes: sizes first, then compared piece
// by piece, stopped at the first difference. The bytes compared against are
// views (the mapped payloads), never copies.
#pragma once

#include <windows.h>

#include <cstddef>
#include <span>
#include <string>

namespace kestrune {

using Bytes = std::span<const std::byte>;

// Which of the candidates the open file holds exactly, read from its start:
// the index of the first one that matches, or -1 (also when it cannot be
// read). A candidate of another size is ruled out without reading.
int matchingContents(HANDLE file, std::span<const Bytes> candidates);
// The same for the file at path; -1 when it is missing or cannot be read.
int matchingContents(const std::wstring& path, std::span<const Bytes> candidates);

// Whether the file at path holds exactly these bytes. A missing or unreadable
// file is simply not them: this never fails.
bool holdsPayload(const std::wstring& path, Bytes bytes);

// Whether two files hold the same bytes; false when either cannot be read.
bool sameContents(const std::wstring& first, const std::wstring& second);
// The same for a file open for reading (read from its start) and one named.
bool sameContents(HANDLE first, const std::wstring& second);

// Whether two names are one file (hard links of it, file_identity.h's
// sameFile), or else two files with the same bytes; false when either is
// missing or cannot be read. Where the volume gives no identities, the
// bytes alone decide.
bool sameFileOrContents(const std::wstring& first, const std::wstring& second);

}  // namespace kestrune
