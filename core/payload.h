// The game executables carried as RT_RCDATA resources of our own .exe, and
// how one of them replaces a file on disk.
#pragma once

#include "file_contents.h"

#include <windows.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace kestrune {

// A read-only view of one payload, straight in the mapped image: no copy.
class Payload {
public:
    // Looks the name up without regard to case (ET_a finds ET_A); throws
    // "Ressource ET_a non trouvée", with the name as asked, when missing.
    static Payload open(std::wstring_view name);

    Payload(const Payload&) = delete;
    Payload& operator=(const Payload&) = delete;
    Payload(Payload&& other) noexcept;
    Payload& operator=(Payload&&) = delete;
    ~Payload();

    std::span<const std::byte> bytes() const noexcept { return bytes_; }

private:
    Payload(HGLOBAL resource, std::span<const std::byte> bytes) noexcept
        : resource_(resource), bytes_(bytes) {}

    HGLOBAL resource_ = nullptr;
    std::span<const std::byte> bytes_;
};

// Replaces the file at path by exactly these bytes, or throws and leaves the
// file as it was: the bytes go to a temporary file beside it, which is flushed
// and then renamed over the target. Fails, as creating the file would, when
// the target is read-only, held open by another process, or its folder is
// missing; a short write (full disk) gives "Erreur d'écriture dans le flux".
// Temporary files that a killed run left for the target are deleted first.
void writeFileAtomically(std::span<const std::byte> bytes, const std::wstring& path);

// The same, for a file the player may have replaced by one of their own: when
// the existing file holds none of the recreatable contents (the payloads the
// program carries for it), it is kept first (Backup::keep), and the backup is
// deleted again if the replacement then fails. Returns the backup's file name
// (an existing one with the same bytes, or the one just made), or "" when
// nothing needed keeping. Temporary files of killed runs are not looked for
// here: the caller removes them for all the files it writes at once
// (removeLeftoverTemporaries), one directory search instead of one a file.
std::wstring writeFileKeepingUnknown(std::span<const std::byte> bytes, const std::wstring& path,
                                     std::span<const Bytes> recreatable);

}  // namespace kestrune
