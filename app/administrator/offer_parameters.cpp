#include "administrator/offer_parameters.h"

#include "files/path.h"
#include "unique.h"

namespace kestrune {

namespace seams {
FinalPathNameFunction finalPathName = ::GetFinalPathNameByHandleW;
}

std::wstring quoteArgument(std::wstring_view argument)
{
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
        } else {
            // Backslashes are literal unless a quote follows them.
            if (c == L'"')
                quoted.append(backslashes + 1, L'\\');
            backslashes = 0;
        }
        quoted += c;
    }
    quoted.append(backslashes, L'\\');
    quoted += L'"';
    return quoted;
}

std::wstring offerParameters(bool isVersionA, std::wstring_view folder)
{
    return std::wstring(isVersionA ? L"/A " : L"/B ") + quoteArgument(folder) + L" " +
           std::wstring(kStartedByOffer);
}

std::wstring pathForEveryToken(const std::wstring& path)
{
    // No access asked: being able to reach it is enough, a folder the player
    // may not list included; backup semantics opens folders as well as files.
    const unique_hfile handle(::CreateFileW(path.c_str(), 0,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                            nullptr));
    if (!handle)
        return path;
    // Asked for its size first (terminator included), then for the name.
    const DWORD size = seams::finalPathName(handle.get(), nullptr, 0, VOLUME_NAME_DOS);
    std::wstring final(size, L'\0');
    if (size == 0 ||
        seams::finalPathName(handle.get(), final.data(), size, VOLUME_NAME_DOS) != size - 1)
        return path;
    final.resize(size - 1);
    // "\\?\C:\..." or "\\?\UNC\server\share\...", which the shell and the
    // copy's own messages read best without the prefix.
    std::wstring plain = absolutePath(final);
    return plain.size() < MAX_PATH ? plain : final;
}

}  // namespace kestrune
