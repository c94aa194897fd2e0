/*
 * Builds the elevated copy's parameters, quoting the folder so that spaces and a trailing
 * backslash survive the split into arguments.
 */
#include "administrator/offer_parameters.h"

namespace kestrune {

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
