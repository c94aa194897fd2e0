#include "command_line/command_line.h"

#include "administrator/offer_parameters.h"
#include "files/path.h"

#include <algorithm>
#include <cwctype>
#include <optional>
#include <vector>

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

constexpr std::wstring_view kBlanks = L" \t";

// Windows' rule reads a backslash before a quote as a quote that neither
// opens nor closes: a folder typed "D:\Jeux\ET\" (as a shortcut or Windows
// PowerShell 5.1 writes one) arrives as D:\Jeux\ET", and, the quote never
// closed, what followed it on the line joins it: "D:\Jeux\ET\" /S arrives
// as D:\Jeux\ET" /S. Such a quote, at the end or before a blank, is read
// back as the backslash it was typed as, and what follows it as the
// arguments it was typed as, split at the blanks. A name never holds a
// quote: an argument without one is taken as it arrived.
void appendAsTyped(std::wstring_view argument, std::vector<std::wstring>& arguments)
{
    size_t quote = argument.find(L'"');
    while (quote != std::wstring_view::npos && quote + 1 < argument.size() &&
           kBlanks.find(argument[quote + 1]) == std::wstring_view::npos)
        quote = argument.find(L'"', quote + 1);
    if (quote == std::wstring_view::npos) {
        arguments.emplace_back(argument);
        return;
    }
    arguments.push_back(std::wstring(argument.substr(0, quote)) + L'\\');
    std::wstring_view rest = argument.substr(quote + 1);
    for (size_t start = rest.find_first_not_of(kBlanks); start != std::wstring_view::npos;
         start = rest.find_first_not_of(kBlanks)) {
        rest.remove_prefix(start);
        const size_t blank = std::min(rest.find_first_of(kBlanks), rest.size());
        appendAsTyped(rest.substr(0, blank), arguments);
        rest.remove_prefix(blank);
    }
}

}  // namespace

bool isAbsoluteFolder(std::wstring_view folder)
{
    // No file or folder name of Windows holds a quote.
    return isAbsolutePath(folder) && folder.find(L'"') == std::wstring_view::npos;
}

CommandLine parseCommandLine(std::span<const wchar_t* const> given)
{
    CommandLine command;
    if (given.empty())
        return command;

    std::vector<std::wstring> arguments;
    for (const wchar_t* argument : given)
        appendAsTyped(argument, arguments);

    if (arguments.size() == 1 && arguments[0] == L"/?") {
        command.mode = CommandLine::Mode::Usage;
        return command;
    }

    command.mode = CommandLine::Mode::Invalid;
    for (const std::wstring& argument : arguments)
        if (equalsIgnoringCase(argument, kSilent))
            command.silent = true;

    // The switches in any order, each once, and one folder at most; the
    // elevated copy's marker last, right after its folder, as
    // offerParameters writes it.
    size_t end = arguments.size();
    if (end >= 2 && arguments[end - 1] == kStartedByOffer && isAbsoluteFolder(arguments[end - 2])) {
        command.startedByOffer = true;
        --end;
    }
    bool silentSeen = false;
    std::optional<CommandLine::Mode> mode;
    for (size_t i = 0; i < end; ++i) {
        const std::wstring& argument = arguments[i];
        if (equalsIgnoringCase(argument, kSilent)) {
            if (silentSeen)
                return command;
            silentSeen = true;
        } else if (equalsIgnoringCase(argument, L"/A") || equalsIgnoringCase(argument, L"/B") ||
                   equalsIgnoringCase(argument, L"/V")) {
            if (mode)
                return command;
            mode = std::towlower(argument[1]) == L'v' ? CommandLine::Mode::Query
                                                      : CommandLine::Mode::Install;
            command.isVersionA = std::towlower(argument[1]) != L'b';
        } else if (isAbsoluteFolder(argument) && !command.folder) {
            command.folder = argument;
        } else {
            return command;
        }
    }
    if (!mode || (command.startedByOffer && mode != CommandLine::Mode::Install))
        return command;
    command.mode = *mode;
    return command;
}

}  // namespace kestrune
