#include "error.h"

#include "texts.h"
#include "unique.h"

namespace kestrune {

Error::Error(std::wstring message) : message_(std::move(message))
{
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, message_.data(),
                                           static_cast<int>(message_.size()), nullptr, 0, nullptr,
                                           nullptr);
    utf8_.resize(size);
    ::WideCharToMultiByte(CP_UTF8, 0, message_.data(), static_cast<int>(message_.size()),
                          utf8_.data(), size, nullptr, nullptr);
}

std::wstring systemErrorText(DWORD code)
{
    unique_hlocal buffer;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(buffer.put()), 0, nullptr);
    if (length == 0)
        return texts::unknownSystemError(code);
    std::wstring text(static_cast<const wchar_t*>(buffer.get()), length);
    while (!text.empty() && (text.back() <= L' ' || text.back() == L'.'))
        text.pop_back();
    return text;
}

void throwSystemError(DWORD code)
{
    throw Error(systemErrorText(code));
}

void throwCannotCreate(const std::wstring& path, DWORD code)
{
    std::wstring text = texts::cannotCreateFile(path, systemErrorText(code));
    if (code == ERROR_ACCESS_DENIED)
        throw AccessDenied(std::move(text));
    throw Error(std::move(text));
}

}  // namespace kestrune
