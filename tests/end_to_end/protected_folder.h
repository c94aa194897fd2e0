// A game folder that refuses our writes as Windows' protected folders do
// (Program Files for a program that is not elevated): under Wine, a read-only
// bind mount of the folder, which needs root.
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

}  // namespace kestrune::test
