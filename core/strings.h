// Two small rules for the texts the program writes: numbers in decimal
// without the C runtime's printf, and the full stop the error box adds.
#pragma once

#include <string>

namespace kestrune {

// std::to_wstring would bring the C runtime's whole printf, floating point
// included, into the program.
inline std::wstring toDecimal(unsigned long long value)
{
    wchar_t digits[24];
    wchar_t* end = digits + 24;
    wchar_t* first = end;
    do {
        *--first = static_cast<wchar_t>(L'0' + value % 10);
        value /= 10;
    } while (value);
    return std::wstring(first, end);
}

// The error box's text: a full stop is appended when the last character sorts
// after "." (so not after ".", "!", "'", ")" or a space).
inline std::wstring withFullStop(std::wstring text)
{
    if (!text.empty() && static_cast<unsigned>(text.back()) > static_cast<unsigned>(L'.'))
        text += L'.';
    return text;
}

}  // namespace kestrune
