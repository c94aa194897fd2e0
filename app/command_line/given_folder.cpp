#include "command_line/given_folder.h"

#include "error.h"
#include "files/path.h"
#include "texts.h"

#include <windows.h>

#include <string_view>

namespace kestrune {

namespace {

// A dedicated server's folder may hold ETDED.exe alone.
constexpr const wchar_t* kGameFiles[] = {L"ET.exe", L"ETDED.exe"};

bool isFile(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The name's last part is one of the game's files, in the file system's
// own comparison (any case).
bool namesGameFile(std::wstring_view path)
{
    for (const std::wstring_view file : kGameFiles)
        if (sameNameIgnoringCase(fileNameOf(path), file))
            return true;
    return false;
}

// Trailing backslashes dropped, but not the one after a drive's colon:
// "C:\" and "\\?\C:\" stay roots.
std::wstring withoutTrailingBackslash(std::wstring folder)
{
    while (folder.size() > 3 && folder.back() == L'\\' && folder[folder.size() - 2] != L':')
        folder.pop_back();
    return folder;
}

bool holdsGame(const std::wstring& folder)
{
    const std::wstring prefix = folder.ends_with(L'\\') ? folder : folder + L'\\';
    for (const wchar_t* file : kGameFiles)
        if (isFile(prefix + file))
            return true;
    return false;
}

}  // namespace

std::wstring givenGameFolder(const std::wstring& argument)
{
    const std::wstring full = withoutTrailingBackslash(fullPathOf(argument));
    const std::wstring folder = namesGameFile(full) && isFile(full) ? ExtractFileDir(full) : full;
    if (!holdsGame(folder))
        throw Error(texts::notGameFolder(folder));
    return folder;
}

}  // namespace kestrune
