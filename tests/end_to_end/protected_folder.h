// A game folder that refuses our writes as Windows' protected folders do
// (Program Files for a program that is not elevated): under Wine, a read-only
// bind mount of the folder, which needs root. And a second name for a folder
// that no look at a path can join to the first, as a share reached by its
// server's name and by its address is on Windows: a bind mount of it
// elsewhere, which needs root too.
#pragma once

#include <string>

namespace kestrune::test {

class ProtectedFolder {
public:
    explicit ProtectedFolder(const std::wstring& folder);
    ProtectedFolder(const ProtectedFolder&) = delete;
    ProtectedFolder& operator=(const ProtectedFolder&) = delete;
    ~ProtectedFolder();  // unmounts

    // Whether creating a file in it now fails with access denied; false when
    // the mount could not be made (not root).
    bool refusesWrites() const;
    // Lifts the protection, as an administrator's rights would.
    void lift();

private:
    std::wstring folder_;
    std::string unixPath_;
    bool mounted_ = false;
};

// The folder, mounted at another path of the same drive until this goes.
class SecondName {
public:
    // at: an empty folder, made by the caller.
    SecondName(const std::wstring& folder, const std::wstring& at);
    SecondName(const SecondName&) = delete;
    SecondName& operator=(const SecondName&) = delete;
    ~SecondName();  // unmounts

    const std::wstring& path() const { return path_; }
    // Whether the folder shows through it; false when the mount could not be
    // made (not root).
    bool shows() const;

private:
    std::wstring folder_;
    std::wstring path_;
    std::string unixPath_;
};

}  // namespace kestrune::test
