// Which file (or folder) a name stands for, whatever the spelling of the
// path: a short 8.3 name, another drive letter for the same folder, a
// different case. Windows itself knows a file by its volume and its index,
// where the volume gives one: some network servers and NAS answer 0 for
// every file, or one index for files that are not the same. Such an identity
// is unknown, never "the same file", and the path is then all there is to go
// by (comparablePath, path.h).
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace kestrune {

struct FileIdentity {
    DWORD volume;
    DWORD indexHigh;
    DWORD indexLow;
    // How many names the file has (hard links): two names of one folder
    // are one file only if it has more than one.
    DWORD links;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file or folder at path, or nothing when it cannot be
// opened at all or its volume gives none (index 0). Asks for no access to
// its contents, so a running program's image, a file held with no sharing
// and a folder the user may not write to all answer.
std::optional<FileIdentity> identityOf(const std::wstring& path);

// Whether the two names are one file as far as their volume can tell: both
// identities known and equal, and, for two different names of the same
// folder, a file with more than one name. False whenever that is unknown.
bool sameFile(const std::wstring& first, const std::wstring& second);

// Whether the name at path is a plain file, looked at without following it:
// no folder, and no reparse point (a symbolic link, a junction, a stand-in
// for a file a sync agent keeps elsewhere), nor a link that the volume shows
// as a file, which ends under another name. False when it cannot be opened.
bool isPlainFile(const std::wstring& path);

// Whether path reaches the very file named target by a way that the target's
// own name decides: a link to it, which reads whatever the target's name
// comes to hold. Told by where each name really is (their final paths,
// links followed); where the volume cannot say, by the identities: taken as
// reaching it unless they tell two files apart, or one file with more than
// one name. A second name of the file (a hard link) has a final path of its
// own, and keeps the file whatever the target's name comes to hold: it does
// not reach it.
bool reaches(const std::wstring& path, const std::wstring& target);

namespace seams {
// GetFileInformationByHandle, replaced by the tests to give the identities
// of volumes that have none.
using GetFileInformationFunction = BOOL(WINAPI*)(HANDLE, LPBY_HANDLE_FILE_INFORMATION);
extern GetFileInformationFunction getFileInformation;
}  // namespace seams

}  // namespace kestrune
