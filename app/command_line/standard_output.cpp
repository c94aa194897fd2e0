#include "command_line/standard_output.h"

#include "strings.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace kestrune {

namespace {

// WriteConsoleW and WriteFile take a DWORD count: written in parts that fit,
// which also keeps each console write within what a console accepts at once.
constexpr size_t kChunk = 16 * 1024;

// Writes the text in parts until all of it is written or a write fails or
// takes nothing: a pipe may take fewer bytes than given, the rest goes in the
// next call. write(data, length, written) is the system's call.
template <typename Char, typename Write>
void writeInParts(std::basic_string_view<Char> text, Write write)
{
    while (!text.empty()) {
        const DWORD length = static_cast<DWORD>(std::min(text.size(), kChunk));
        DWORD written = 0;
        if (!write(text.data(), length, &written) || written == 0)
            return;
        text.remove_prefix(written);
    }
}

void writeToConsole(HANDLE console, std::wstring_view text)
{
    writeInParts(text, [&](const wchar_t* data, DWORD length, DWORD* written) {
        return ::WriteConsoleW(console, data, length, written, nullptr);
    });
}

void writeToFile(HANDLE file, std::string_view bytes)
{
    writeInParts(bytes, [&](const char* data, DWORD length, DWORD* written) {
        return ::WriteFile(file, data, length, written, nullptr);
    });
}

}  // namespace

std::wstring asLines(std::wstring_view boxText)
{
    std::wstring lines;
    lines.reserve(boxText.size() + 8);
    for (size_t i = 0; i < boxText.size(); ++i) {
        lines += boxText[i];
        if (boxText[i] == L'\r' && (i + 1 == boxText.size() || boxText[i + 1] != L'\n'))
            lines += L'\n';
    }
    if (!lines.ends_with(L"\r\n"))
        lines += L"\r\n";
    return lines;
}

void writeStandard(StandardStream stream, std::wstring_view text)
{
    // A program of the GUI subsystem has these handles only when its caller
    // passed them on (a redirection, a pipe); otherwise NULL.
    const HANDLE handle =
        ::GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return;
    const std::wstring lines = asLines(text);
    // A character device is a console only if it has a console mode (NUL
    // is a character device too, and takes bytes).
    DWORD mode = 0;
    if (::GetFileType(handle) == FILE_TYPE_CHAR && ::GetConsoleMode(handle, &mode))
        writeToConsole(handle, lines);
    else
        writeToFile(handle, toUtf8(lines));
}

}  // namespace kestrune
