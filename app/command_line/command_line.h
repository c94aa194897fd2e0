// The command line: "kestrune.exe /A" or "/B" switches without the window,
// optionally into a folder given beside the switch; "/V" tells which version
// a folder holds; "/S" beside either shows nothing at all, for scripts. The
// switches come in any order, around the folder too, as Windows' own tools
// take theirs.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kestrune {

struct CommandLine {
    // Usage: "/?" alone, how to call the program. Query: "/V", the version
    // the folder holds.
    enum class Mode { Window, Install, Query, Usage, Invalid };
    Mode mode = Mode::Window;
    bool isVersionA = true;
    // Given: install there (or look there) and leave the registry alone,
    // once it proves to be the game's (given_folder.h); as typed, it may
    // still be the path of ET.exe. Absent: the player's stored folder, as
    // the buttons use.
    std::optional<std::wstring> folder;
    // Started by our own offer to retry as administrator: never offer again.
    bool startedByOffer = false;
    // "/S": no window, no box, no dialog; the texts go to the standard
    // output and error. Also set on an invalid command line that holds a
    // "/S", so that a script's typo is reported where the script looks.
    bool silent = false;
};

// The arguments after the program's own name, as the C runtime split them
// (Windows' rules for quotes and backslashes): one action (/A, /B or /V),
// "/S" at most once, one folder at most, in any order, or "/?" alone. A
// folder typed with its last backslash before the quote ("D:\Jeux\ET\"),
// which those rules turn into a quote that swallows the rest of the line,
// is read as typed, and so is what followed it.
CommandLine parseCommandLine(std::span<const wchar_t* const> arguments);

// A folder that means the same whatever the current folder and drive
// (files/path.h, isAbsolutePath), and holds no quote.
bool isAbsoluteFolder(std::wstring_view folder);

}  // namespace kestrune
