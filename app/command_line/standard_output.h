// Writing a box's text to the standard output or error that whoever started
// us gave (a console, a file, a pipe), for a run that shows nothing.
#pragma once

#include <string>
#include <string_view>

namespace kestrune {

enum class StandardStream { Output, Error };

// A box's text as lines: each bare "\r" (a box's line break) becomes "\r\n",
// and the text ends with "\r\n".
std::wstring asLines(std::wstring_view boxText);

// Writes asLines(text): to a console as UTF-16 (WriteConsoleW), to a file or
// a pipe as UTF-8 without a byte-order mark, so that the accents survive any
// code page. A process given no such handle writes nothing; a write that
// fails (a closed pipe) is given up quietly: the run's result is its exit
// code, which must not change because nobody reads.
void writeStandard(StandardStream stream, std::wstring_view text);

}  // namespace kestrune
