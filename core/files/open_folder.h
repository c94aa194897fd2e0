// A folder opened once for a switch. Its handle tells where the folder
// really is (the lock is named from that) and lists the files in it (the
// leftovers of a killed run and the backups are found that way). One open
// serves both looks: under Wine opening a folder costs about as much as
// listing it.
#pragma once

#include "unique.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

class OpenFolder {
public:
    // Opened for listing, else (a folder the user may reach but not list)
    // with no access at all; a folder that cannot be opened leaves the
    // handle empty, and asks nothing more.
    explicit OpenFolder(const std::wstring& folder);

    // The path it was opened by: made absolute, this computer's own share
    // read as its drive (files/path.h), with the prefix of a long path.
    const std::wstring& path() const { return path_; }
    // The path of a file in it, by its bare name, spelled the same way.
    std::wstring pathOf(std::wstring_view name) const;

    // Where the folder really is, links and drive letters followed, as
    // Windows names it with a drive letter: "\\?\C:\...", or
    // "\\?\UNC\server\share\..." for a network folder, also when reached by
    // a mapped letter. A volume with no drive letter nor folder to reach it
    // by has only its GUID path. Nothing when the folder could not be opened
    // or the volume will not say.
    std::optional<std::wstring> finalPath() const;

    // Each file in the folder, by its bare name (folders are passed over).
    // Nothing when the folder cannot be listed.
    void forEachFile(const std::function<void(std::wstring_view)>& each) const;

private:
    std::wstring path_;
    unique_hfile handle_;
    bool listable_ = false;
};

}  // namespace kestrune
