#include "command_line.h"

#include <cwctype>

namespace kestrune {

namespace {

// Not for players: it marks the copy our offer started, which must not offer
// again (where Windows could not elevate it, it would offer forever).
constexpr std::wstring_view kStartedByOffer = L"/offre";

bool equalsIgnoringCase(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    return true;
}

bool isDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

}  // namespace

bool isAbsoluteFolder(std::wstring_view folder)
{
    const bool drivePath = folder.size() >= 3 && isDriveLetter(folder[0]) && folder[1] == L':' &&
                           (folder[2] == L'\\' || folder[2] == L'/');
    const bool uncPath = folder.size() > 2 && folder[0] == L'\\' && folder[1] == L'\\';
    // A quote is never part of a folder: it is what is left of a shortcut
    // written "D:\Jeux\ET\", where \" reads as a quote, not as the end.
    return (drivePath || uncPath) && folder.find(L'"') == std::wstring_view::npos;
}

CommandLine parseCommandLine(std::span<const wchar_t* const> arguments)
{
    CommandLine command;
    if (arguments.empty())
        return command;

    if (arguments.size() == 1 && std::wstring_view(arguments[0]) == L"/?") {
        command.mode = CommandLine::Mode::Usage;
        return command;
    }

    command.mode = CommandLine::Mode::Invalid;
    const std::wstring_view version = arguments[0];
    if (equalsIgnoringCase(version, L"/A"))
        command.isVersionA = true;
    else if (equalsIgnoringCase(version, L"/B"))
        command.isVersionA = false;
    else
        return command;

    if (arguments.size() >= 2) {
        if (!isAbsoluteFolder(arguments[1]))
            return command;
        command.folder = arguments[1];
    }
    if (arguments.size() == 3) {
        if (arguments[2] != kStartedByOffer)
            return command;
        command.startedByOffer = true;
    }
    if (arguments.size() > 3)
        return command;
    command.mode = CommandLine::Mode::Install;
    return command;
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

}  // namespace kestrune
