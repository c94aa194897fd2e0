// Keeping a file the program cannot write again (a modified game executable)
// before it is replaced: beside it as <name>.bak, .bak2, .bak3...
#pragma once

#include <windows.h>

#include <string>

namespace kestrune {

class Backup {
public:
    // Keeps the file at target (a full path) under the first free backup name
    // with a hard link, or, where the file system has none, a flushed copy.
    // Nothing is made when one of the existing backups holds the same bytes:
    // that one is named instead. An existing backup is never overwritten.
    // Throws "Impossible de créer le fichier <backup>..." when it cannot be
    // made (an AccessDenied in a protected folder).
    static Backup keep(const std::wstring& target);

    Backup(const Backup&) = delete;
    Backup& operator=(const Backup&) = delete;
    Backup(Backup&& other) noexcept;
    Backup& operator=(Backup&&) = delete;
    // Deletes the backup made here unless commit() was called: the target
    // then still holds the bytes, they must not be kept twice.
    ~Backup();

    // The replacement went through: the backup stays.
    void commit() noexcept { made_ = false; }
    const std::wstring& path() const noexcept { return path_; }
    // The file name alone, as the success message shows it.
    std::wstring fileName() const;

private:
    Backup(std::wstring path, bool made) noexcept : path_(std::move(path)), made_(made) {}

    std::wstring path_;
    bool made_;
};

namespace seams {
// CreateHardLinkW, replaced by the tests to show the copy path of file
// systems that refuse hard links (FAT32, some network shares).
using CreateHardLinkFunction = BOOL(WINAPI*)(LPCWSTR link, LPCWSTR existing,
                                             LPSECURITY_ATTRIBUTES);
extern CreateHardLinkFunction createHardLink;
}  // namespace seams

}  // namespace kestrune
