// The command line: "kestrune.exe /A" or "/B" switches without the window,
// optionally into a folder given after the switch.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kestrune {

struct CommandLine {
    // Usage: "/?" alone, how to call the program.
    enum class Mode { Window, Install, Usage, Invalid };
    Mode mode = Mode::Window;
    bool isVersionA = true;
    // Given: install there and leave the registry alone. Absent: the
    // player's stored folder, as the buttons use.
    std::optional<std::wstring> folder;
    // Started by our own offer to retry as administrator: never offer again.
    bool startedByOffer = false;
};

// The arguments after the program's own name, as the C runtime split them
// (Windows' rules for quotes and backslashes).
CommandLine parseCommandLine(std::span<const wchar_t* const> arguments);

// X:\... (or X:/...) and \\server\share\...: a folder that means the same
// whatever the current folder and drive.
bool isAbsoluteFolder(std::wstring_view folder);

// One argument quoted so that Windows' rules read exactly it back: the
// backslashes before a quote, or before the closing quote (C:\), are doubled.
std::wstring quoteArgument(std::wstring_view argument);

// The parameters of the copy started by the offer to retry as administrator.
std::wstring offerParameters(bool isVersionA, std::wstring_view folder);

}  // namespace kestrune
