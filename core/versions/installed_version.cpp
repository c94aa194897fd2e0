#include "versions/installed_version.h"

#include "files/file_contents.h"
#include "versions/payload.h"

namespace kestrune {

InstalledVersion installedVersion(const std::wstring& folder)
{
    if (folder.empty())
        return InstalledVersion::None;
    // Joined as the installation joins them, so that both look at the same files.
    const Payload clients[] = {Payload::open(L"ET_A"), Payload::open(L"ET_B")};
    const Bytes clientBytes[] = {clients[0].bytes(), clients[1].bytes()};
    // One pass over ET.exe tells A from B; the server is then compared with
    // that version's only.
    const int version = matchingContents(folder + L"\\ET.exe", clientBytes);
    if (version < 0)
        return InstalledVersion::None;
    const Payload server = Payload::open(version == 0 ? L"ETDED_A" : L"ETDED_B");
    if (!holdsPayload(folder + L"\\ETDED.exe", server.bytes()))
        return InstalledVersion::None;
    return version == 0 ? InstalledVersion::A : InstalledVersion::B;
}

}  // namespace kestrune
