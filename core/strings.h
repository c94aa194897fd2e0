// Small rules for the texts the program writes: a text made at compile time
// from two others, numbers in decimal without the C runtime's printf, the
// full stop the error box adds, and a text in UTF-8 for a byte stream (a
// redirected output, a log, a test report).
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrune {

// A text made at compile time from two others, for a text that begins with
// another one: an array of wchar_t like a literal, NUL-terminated.
template <size_t N>
struct Joined {
    wchar_t text[N];
};
template <size_t N, size_t M>
constexpr Joined<N + M - 1> join(const wchar_t (&first)[N], const wchar_t (&second)[M])
{
    Joined<N + M - 1> joined{};
    for (size_t i = 0; i + 1 < N; ++i)
        joined.text[i] = first[i];
    for (size_t i = 0; i < M; ++i)
        joined.text[N - 1 + i] = second[i];
    return joined;
}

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
