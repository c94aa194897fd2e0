// Small rules for the texts the program writes: numbers in decimal without
// the C runtime's printf, the full stop the error box adds, and a text in
// UTF-8 for a byte stream (a redirected output, a log, a test report).
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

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

// The text in UTF-8; "" for a text Windows cannot convert.
inline std::string toUtf8(std::wstring_view text)
{
    if (text.empty())
        return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string bytes(static_cast<size_t>(size), '\0');
    if (::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                              bytes.data(), size, nullptr, nullptr) != size)
        return {};
    return bytes;
}

}  // namespace kestrune
