/*
 * Turns Win32 error codes into thrown failures: the system's wording is fetched and trimmed, then
 * wrapped in an Error with the caller's location. Each change to the message rebuilds the stored
 * UTF-8 copy, because what() only returns a pointer into it.
 */
#include "error.h"

#include "strings.h"
#include "texts.h"
#include "unique.h"

namespace kestrune {

Error::Error(std::wstring message, std::source_location where)
    : message_(std::move(message)), where_(where)
{
    spellForLogs();
}

void Error::addParagraph(std::wstring_view paragraph)
{
    message_ = withFullStop(std::move(message_)) + L"\r\r" + std::wstring(paragraph);
    // Rebuilding replaces the string behind what(), so a pointer taken from it earlier must not be
    // used afterwards.
    spellForLogs();
}

void Error::spellForLogs()
{
    utf8_ = toUtf8(message_) + " [" + where_.file_name() + ":" + toUtf8(toDecimal(where_.line())) +
            "]";
}

std::wstring systemErrorText(DWORD code)
{
    unique_hlocal buffer;
    // With ALLOCATE_BUFFER the system stores a pointer to its own allocation through this
    // argument, hence the cast; IGNORE_INSERTS leaves sequences like %1 as they are, since no
    // arguments are passed.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(buffer.put()), 0, nullptr);
    if (length == 0)
        return texts::unknownSystemError(code);
    std::wstring text(static_cast<const wchar_t*>(buffer.get()), length);
    // "Access is denied.\r\n" loses the line feed, the carriage return, then the full stop; text
    // made only of such characters ends up empty.
    while (!text.empty() && (text.back() <= L' ' || text.back() == L'.'))
        text.pop_back();
    return text;
}

void throwSystemError(DWORD code, std::source_location where)
{
    throw Error(systemErrorText(code), where);
}

void throwCannotCreate(const std::wstring& path, DWORD code, std::source_location where)
{
    std::wstring text = texts::cannotCreateFile(path, systemErrorText(code));
    if (code == ERROR_ACCESS_DENIED)
        throw AccessDenied(std::move(text), where);
    throw Error(std::move(text), where);
}

}  // namespace kestrune
