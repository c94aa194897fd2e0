// Keeping a file the program cannot write again (a modified game executable)
// before it is replaced: beside it as <name>.bak, .bak2, .bak3...
#pragma once

#include <windows.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kestrune {

class Backup {
public:
    // Keeps the file at target (a full path) under the first free backup name
    // with a hard link, or, where the file system has none, a flushed copy.
    // A hard link reported failed is read back: made all the same (the new
    // name the target's very file, or, where each name has an identity of
    // its own, a file holding the target's bytes), it is the backup, and no
    // copy follows. A name holding anything else is left alone.
    // Nothing is made when one of the existing backups holds the same bytes:
    // that one is named instead, if it is a plain file that no link makes the
    // target itself (isPlainFile, reaches). An existing backup is never
    // overwritten.
    // Throws "Impossible de créer le fichier <backup>..." when it cannot be
    // made (an AccessDenied in a protected folder).
    // found: the backups already beside the target (file names alone), from
    // a search of the folder that the caller makes anyway; without it the
    // folder is searched here.
    static Backup keep(const std::wstring& target,
                       std::optional<std::span<const std::wstring>> found = std::nullopt);

    Backup(const Backup&) = delete;
    Backup& operator=(const Backup&) = delete;
    Backup(Backup&& other) noexcept;
    Backup& operator=(Backup&&) = delete;
    // Deletes the backup made here unless commit() was called, and only
    // when the target is still the file it keeps (the same file, or the same
    // bytes): the bytes must not be kept twice, but a rename that took effect
    // and still reported a failure (a network share losing its connection)
    // has left them under the backup's name alone.
    ~Backup();

    // The replacement went through: the backup stays.
    void commit() noexcept { made_ = false; }
    // The target was never replaced: the backup made here goes at once,
    // without reading the target, which a program may hold without sharing
    // reading. Nothing for a backup that was there before.
    void discard() noexcept;
    // The replacement must be undone: the kept file goes back over the
    // target, holds waited out. One made here is renamed back (it is gone
    // once the target is back, and needs no room on the disk); an older one
    // is copied. A failure reported is read back unless it is a refusal
    // outright (renamedTo): the target holding the kept bytes means it went
    // back all the same.
    void restore();
    const std::wstring& path() const noexcept { return path_; }
    // Made by this run and neither committed nor taken away yet.
    bool madeHere() const noexcept { return made_; }
    // The file name alone, as the success message shows it.
    std::wstring fileName() const;

private:
    Backup(std::wstring target, std::wstring path, bool made) noexcept
        : target_(std::move(target)), path_(std::move(path)), made_(made)
    {
    }

    std::wstring target_;
    std::wstring path_;
    bool made_;
};

// Whether name (a file name alone) is one of the backup names of the file
// named targetName: "ET.exe.bak", "ET.exe.bak2"... for ET.exe.
bool isBackupName(std::wstring_view name, std::wstring_view targetName);

namespace seams {
// CreateHardLinkW, replaced by the tests to show the copy path of file
// systems that refuse hard links (FAT32, some network shares).
using CreateHardLinkFunction = BOOL(WINAPI*)(LPCWSTR link, LPCWSTR existing,
                                             LPSECURITY_ATTRIBUTES);
extern CreateHardLinkFunction createHardLink;
}  // namespace seams

}  // namespace kestrune
