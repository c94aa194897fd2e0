// A folder opened once for a switch. Its path, in the long form that
// Windows takes beyond MAX_PATH, names every file of the switch (a folder
// near that length would otherwise refuse its temporary files), and its
// handle lists the files in it (the leftovers of a killed run and the
// backups are found that way). One open serves every listing: under Wine
// opening a folder costs about as much as listing it.
#pragma once

#include "unique.h"

#include <functional>
#include <string>
#include <string_view>

namespace kestrune {

class OpenFolder {
public:
    // Opened for listing; a folder that cannot be listed leaves the handle
    // empty, and asks nothing more.
    explicit OpenFolder(const std::wstring& folder);

    // The path it was opened by: made absolute, this computer's own share
    // read as its drive (files/path.h), with the prefix of a long path.
    const std::wstring& path() const { return path_; }
    // The path of a file in it, by its bare name, spelled the same way.
    std::wstring pathOf(std::wstring_view name) const;

    // Each file in the folder, by its bare name (folders are passed over).
    // Nothing when the folder cannot be listed.
    void forEachFile(const std::function<void(std::wstring_view)>& each) const;

private:
    std::wstring path_;
    unique_hfile handle_;
};

}  // namespace kestrune
