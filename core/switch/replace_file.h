// Replacing one file of the game folder by bytes the program carries, in
// three steps so that the pair can be all or nothing: a look that fails the
// way the replacement would, before anything is written; the preparation,
// where everything that can still fail is done beside the file (the new
// bytes written and flushed, an unknown file kept); then the rename over it,
// which can be undone while the other file of the pair is not in place. The
// new file stays open, shared with no other program, from its writing until
// it is in place. A rename or a put-back that reports a failure is read
// back: a network redirector may report one for a rename it carried out, and
// what the target holds is what counts.
#pragma once

#include "files/file_contents.h"
#include "switch/backup.h"
#include "switch/temporary_file.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kestrune {

class FileReplacement {
public:
    // Looks at the file at path, to be replaced by bytes. recreatable: what
    // the program can write again for this file (both versions' bytes);
    // any other existing file is kept (Backup) before it is replaced. Without
    // it, whatever is there is simply replaced.
    // Throws "Impossible de créer le fichier ..." when the file cannot be
    // replaced (refused_file.h: in use, read-only, rights), or its folder is
    // gone; texts::targetIsAFolder when it is a folder. A file that already
    // holds the bytes is none of these: it is left as it is, even where it
    // could not be written. The look holds nothing once it returns: the file
    // is opened, read and closed again.
    FileReplacement(Bytes bytes, const std::wstring& path,
                    std::optional<std::span<const Bytes>> recreatable);
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    // A backup made for a target that was never replaced goes without a
    // look at the target, which a program may hold without sharing reading.
    // After a rename whose outcome was read from the disk, it goes only once
    // the target is proven to hold what it held before (~Backup).
    ~FileReplacement();

    // False when the file already holds the bytes: nothing to write.
    bool needed() const noexcept { return needed_; }
    // The preparation: writes the bytes to a temporary file beside the
    // target and flushes them, then keeps an unknown file. A full disk, a
    // refused temporary file or a failed backup fails here, with the target
    // untouched and nothing left beside it. Nothing when not needed.
    // backupsFound: the file's backups already in its folder, when a search
    // of the folder found them (Backup::keep).
    void prepare(std::optional<std::span<const std::wstring>> backupsFound = std::nullopt);
    // The same in its three steps, for a pair that takes each step for both
    // files before the next: two flushes in a row, with nothing written to
    // the folder between them, reach the disk sooner than each file's own
    // write, flush and backup in turn (docs/performance.md).
    void writeTemporary();
    void flushTemporary();
    void keepUnknown(std::optional<std::span<const std::wstring>> backupsFound);
    // Renames the prepared file over the target, waiting out holds; each
    // try may be the switch's first change (TemporaryFile::replace).
    void replace();
    // The same rename tried once, without a pause, for the file renamed once
    // the other has changed: 0 once done, else the system's error, told by
    // throwRefused(). Nothing is left beside the target either way.
    DWORD tryReplace();
    // The failure of a tryReplace() that returned error, as the player is
    // told it (refused_file.h).
    [[noreturn]] void throwRefused(DWORD error) const;
    // Puts back what the file was before replace(): the unknown file from
    // its backup (a backup made now is then gone), the other version by
    // writing its bytes again, or no file at all; holds are waited out.
    void undo();
    // Whether the target was replaced, or may have been: a failed rename
    // that neither the file's handle nor the target could tell counts.
    bool mayHaveChanged() const noexcept { return replaced_ || unsure_; }
    // The replacement stands (or may): the backup's file name, or "" when
    // nothing needed keeping.
    std::wstring commit();
    // After a failure, before it is told: lets go at once of what the
    // destructor would, and adds to backups and temporaries the file names
    // of what this replacement made that is seen still there after all (a
    // folder that lets files be made and not removed, a program holding the
    // file): a backup made now and not committed, the temporary file.
    // Nothing is left to do for the destructor.
    void letGo(std::vector<std::wstring>& backups, std::vector<std::wstring>& temporaries);

private:
    void lookAt();
    // Whether the file at path holds the new bytes: at the target, the
    // rename was done.
    bool holdsNew(const std::wstring& path) const { return holdsPayload(path, bytes_); }
    // What the rename left known, the temporary file let go.
    void afterRename() noexcept;
    void putBack();
    // A backup made for a target that was never replaced goes.
    void discardUnused() noexcept;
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
    bool unsure_ = false;
    bool readBack_ = false;
    std::optional<TemporaryFile> temporary_;
    // Its name while it was one, kept for what a failure leaves.
    std::wstring temporaryPath_;
    std::optional<Backup> backup_;
};

}  // namespace kestrune
