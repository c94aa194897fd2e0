// Which of the carried versions the game folder holds, for the window to
// show. Reads the two files, nothing else; no window involved.
#pragma once

#include <string>

namespace kestrune {

enum class InstalledVersion { None, A, B };

// A when ET.exe and ETDED.exe in the folder are exactly the payloads ET_A and
// ETDED_A, B likewise; None for anything else: a mix, a missing or unreadable
// file, other bytes, or an empty folder string (not configured). A file
// problem is never a failure here.
InstalledVersion installedVersion(const std::wstring& folder);

}  // namespace kestrune
