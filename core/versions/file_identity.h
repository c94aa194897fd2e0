// Which file (or folder) a name stands for, whatever the spelling of the
// path: a short 8.3 name, another drive letter for the same folder, a
// different case. Windows itself knows a file by its volume and its index.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace kestrune {

struct FileIdentity {
    DWORD volume;
    DWORD indexHigh;
    DWORD indexLow;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file or folder at path, or nothing when it cannot be
// opened at all. Asks for no access to its contents, so a running program's
// image, a file held with no sharing and a folder the user may not write to
// all answer.
std::optional<FileIdentity> identityOf(const std::wstring& path);

// The path made absolute as Windows reads it (the current folder and drive
// filled in, "." and ".." resolved); the path as given if that fails.
std::wstring fullPathOf(const std::wstring& path);

}  // namespace kestrune
