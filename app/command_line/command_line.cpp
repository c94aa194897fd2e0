/*
 * Turns the argument list into a CommandLine: after a first scan for /S, it reads from left to
 * right, with next marking the first argument not yet consumed. The result is held at Invalid and
 * gets its real mode only when nothing is left over. Callers must therefore look at mode before
 * the version or the folder, which may already be filled on an invalid line.
 */
#include "command_line/command_line.h"

#include "administrator/offer_parameters.h"

#include <cwctype>

namespace kestrune {

namespace {

constexpr std::wstring_view kSilent = L"/S";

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
    // No arguments at all keeps the default mode, Window.
    if (arguments.empty())
        return command;

    if (arguments.size() == 1 && std::wstring_view(arguments[0]) == L"/?") {
        command.mode = CommandLine::Mode::Usage;
        return command;
    }

    command.mode = CommandLine::Mode::Invalid;
    // Scanned before the parsing so that the early returns below still carry silent.
    for (const wchar_t* argument : arguments)
        if (equalsIgnoringCase(argument, kSilent))
            command.silent = true;

    // [/S] action [/S] [folder] [marker of the elevated copy]
    size_t next = 0;
    const auto takeSilent = [&] {
        if (next < arguments.size() && equalsIgnoringCase(arguments[next], kSilent))
            ++next;
    };
    takeSilent();
    if (next == arguments.size())
        return command;
    const std::wstring_view action = arguments[next++];
    CommandLine::Mode mode = CommandLine::Mode::Install;
    if (equalsIgnoringCase(action, L"/A"))
        command.isVersionA = true;
    else if (equalsIgnoringCase(action, L"/B"))
        command.isVersionA = false;
    else if (equalsIgnoringCase(action, L"/V"))
        mode = CommandLine::Mode::Query;
    else
        return command;
    // next is 1 only when no /S came first, so /S /A /S leaves its second /S unconsumed and ends
    // Invalid.
    if (next == 1)
        takeSilent();  // one "/S", before or after the action

    // A relative folder is not consumed, so the check for leftovers rejects it.
    if (next < arguments.size() && isAbsoluteFolder(arguments[next]))
        command.folder = arguments[next++];
    // The marker counts only after a folder and with an install: /A /offre stays Invalid.
    if (command.folder && mode == CommandLine::Mode::Install && next < arguments.size() &&
        arguments[next] == kStartedByOffer) {
        command.startedByOffer = true;
        ++next;
    }
    if (next != arguments.size())
        return command;
    command.mode = mode;
    return command;
}

}  // namespace kestrune
