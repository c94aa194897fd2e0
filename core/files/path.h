// The spellings of a path, and nothing asked of the file they name: its file
// name and its folder, two names compared as the file system compares them,
// the path made absolute, and the one spelling that every spelling of a
// local path comes to, which comparisons of paths use.
#pragma once

#include <string>
#include <string_view>

namespace kestrune {

// The last part of a path, after its last "\" or "/": C:\Jeux\ET\ET.exe
// gives ET.exe, ET.exe gives itself.
std::wstring_view fileNameOf(std::wstring_view path);

// The path up to its file name, with the separator: C:\Jeux\ET\ET.exe gives
// C:\Jeux\ET\, ET.exe gives "". Joined to another file name, the same folder.
std::wstring_view folderOf(std::wstring_view path);

// The folder part of a file name as the window has always taken it from the
// file dialog: C:\Jeux\ET\ET.exe gives C:\Jeux\ET, C:\ET.exe gives C:\ (a
// root keeps its backslash), ET.exe gives "".
std::wstring ExtractFileDir(std::wstring_view fileName);

// Whether two names are the same in the file system's own comparison: any
// case, letter by letter, whatever the user's language.
bool sameNameIgnoringCase(std::wstring_view first, std::wstring_view second);
// Whether the name begins with start, or ends with end, in the same
// comparison.
bool startsWithIgnoringCase(std::wstring_view name, std::wstring_view start);
bool endsWithIgnoringCase(std::wstring_view name, std::wstring_view end);

// Whether the path names a place whatever the current folder and drive: a
// drive's path ("C:\Jeux", "C:/Jeux"), a share's ("\\serveur\partage",
// server and share named), or one that Windows takes as it is ("\\?\...",
// "\\.\..."). "Jeux", ".", "\Jeux" (the current drive's) and "C:Jeux" (in
// C:'s current folder) are not.
bool isAbsolutePath(std::wstring_view path);

// The path made absolute as Windows reads it (the current folder and drive
// filled in, "." and ".." resolved); the path as given if that fails.
std::wstring fullPathOf(const std::wstring& path);

// The path as comparablePath reads it, in the case it was given: the
// "\\?\", "\\?\UNC\" and "\\.\" prefixes dropped, "/" read as "\", made
// absolute, "." and ".." resolved.
std::wstring absolutePath(const std::wstring& path);

// A drive's administrative share on this computer ("\\localhost\d$\Jeux",
// "\\127.0.0.1\d$", or under the computer's own name) read as the drive
// itself ("d:\Jeux"): Windows reaches that folder through the network's
// client, and names it as a network folder. Takes a path as absolutePath
// gives it; any other path comes back as it is.
std::wstring ownShareAsDrive(const std::wstring& path);

// The one spelling of a local path that every spelling of it comes to: the
// "\\?\", "\\?\UNC\" and "\\.\" prefixes dropped, "/" read as "\", made
// absolute, "." and ".." resolved, a short 8.3 name made long, no trailing
// backslash, upper case. Nothing is asked of the network: a subst drive or a
// mapped letter and the UNC path behind it stay two spellings.
std::wstring comparablePath(const std::wstring& path);

}  // namespace kestrune
