// The failures of the program: each carries the text the player reads, and its
// type says what the player can do about it (retry as administrator, wait for
// a file, relaunch the switch). Also the one way a failed Win32 call becomes
// a failure, in the shape of WIL's THROW_LAST_ERROR_IF: like it, each failure
// keeps the file and line it was thrown from, for logs and test reports; the
// player's box shows the text alone.
#pragma once

#include <windows.h>

#include <exception>
#include <source_location>
#include <string>
#include <string_view>

namespace kestrune {

// A failure the user gets to read: the text is what the error box shows.
class Error : public std::exception {
public:
    explicit Error(std::wstring message,
                   std::source_location where = std::source_location::current());
    const std::wstring& message() const noexcept { return message_; }
    // Where it was thrown (or the failed call checked).
    const std::source_location& where() const noexcept { return where_; }
    // The same text in UTF-8 followed by where it was thrown ("... [file:line]"),
    // for logs and test reports; never for the player.
    const char* what() const noexcept override { return utf8_.c_str(); }
    // What the player should know besides, after the text and a blank line:
    // for a failure caught on its way up and thrown on, its kind and the
    // place it was thrown from kept.
    void addParagraph(std::wstring_view paragraph);

private:
    // what(), from the text and the place.
    void spellForLogs();

    std::wstring message_;
    std::source_location where_;
    std::string utf8_;
};

// Windows refused to write a file for want of access rights, and not because
// the file is marked read-only: run as administrator, the same write may pass
// (a game folder under Program Files).
class AccessDenied : public Error {
public:
    using Error::Error;
};

// A file of the pair is in use: the game or the server running, or a hold
// that outlasted the waits, or another switch of the same folder that did
// not end in time. Nothing was written; the same switch may pass once the
// file is free, and no administrator would get further.
class FileInUse : public Error {
public:
    using Error::Error;
};

// The client was replaced, the server could not be, and the client could not
// be put back either: the pair is of two versions, and the text says so.
class HalfSwitch : public Error {
public:
    using Error::Error;
};

// The system's own text for an error code, without its trailing line break
// and full stop (the error box puts the full stop back).
std::wstring systemErrorText(DWORD code);

// A failed call told in the system's own words.
[[noreturn]] void throwSystemError(DWORD code,
                                   std::source_location where = std::source_location::current());

// For a call that reports failure through GetLastError: throws the system's
// text for its error when failed is true, marked with the caller's line.
// Called right after the call, before anything else can change the thread's
// last error.
inline void throwLastErrorIf(bool failed,
                             std::source_location where = std::source_location::current())
{
    if (failed)
        throwSystemError(::GetLastError(), where);
}

// "Impossible de créer le fichier ..." for a file that could not be made or
// replaced: an AccessDenied when the system refused access, so that the
// program can offer to retry as administrator, a plain Error otherwise.
[[noreturn]] void throwCannotCreate(const std::wstring& path, DWORD code,
                                    std::source_location where = std::source_location::current());

}  // namespace kestrune
