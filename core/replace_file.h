// Replacing one file of the game folder by bytes the program carries: first a
// look that fails the way the replacement would, before anything is written,
// then the replacement itself, which can still be undone while the other
// file of the pair is not in place.
#pragma once

#include "backup.h"
#include "file_contents.h"

#include <optional>
#include <span>
#include <string>

namespace kestrune {

class FileReplacement {
public:
    // Looks at the file at path, to be replaced by bytes. recreatable: what
    // the program can write again for this file (both versions' bytes);
    // any other existing file is kept (Backup) before it is replaced. Without
    // it, whatever is there is simply replaced.
    // Throws "Impossible de créer le fichier ..." when the file cannot be
    // replaced: read-only, in use (held by another program after a brief
    // retry, or the image of a running one), refused (an AccessDenied), its
    // folder gone. A file that already holds the bytes is none of these: it
    // is left as it is, even where it could not be written.
    FileReplacement(Bytes bytes, const std::wstring& path,
                    std::optional<std::span<const Bytes>> recreatable);
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // False when the file already holds the bytes: nothing to write.
    bool needed() const noexcept { return needed_; }
    // Writes the bytes through a temporary file renamed over the target,
    // after keeping an unknown file; nothing when not needed.
    void replace();
    // Puts back what the file was before replace(): the unknown file from
    // its backup (a backup made now is then gone), the other version by
    // writing its bytes again, or no file at all.
    void undo();
    // The replacement stands: the backup's file name, or "" when nothing
    // needed keeping.
    std::wstring commit();

private:
    void lookAt();
    // An existing file the program cannot write again: kept before it goes.
    bool unknown() const noexcept { return recreatable_ && existed_ && previous_ < 0; }

    std::wstring target_;
    Bytes bytes_;
    std::optional<std::span<const Bytes>> recreatable_;
    bool needed_ = true;
    bool existed_ = false;
    // Which of the recreatable contents the file held; -1 for none.
    int previous_ = -1;
    bool replaced_ = false;
    std::optional<Backup> backup_;
};

// One file replaced as above, with no undo: temporary files that a killed run
// left for the target are deleted first.
void writeFileAtomically(Bytes bytes, const std::wstring& path);

// The same, for a file the player may have replaced by one of their own:
// returns the backup's file name (an existing one with the same bytes, or
// the one just made), or "" when nothing needed keeping. Leftover temporary
// files are not looked for here: the installation removes them for both
// files at once (removeLeftoverTemporaries), one directory search for two.
std::wstring writeFileKeepingUnknown(Bytes bytes, const std::wstring& path,
                                     std::span<const Bytes> recreatable);

}  // namespace kestrune
