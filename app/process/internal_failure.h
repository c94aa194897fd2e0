// What ends the program when something that should never happen does: an
// exception where none may pass (std::terminate) or abort(). A script must
// be able to tell that from every answer the program gives (exit_code.h), and
// nobody may be asked to click anything: the C runtime's abort would show a
// box in a windowed program, and end with 3, the code of "not configured".
#pragma once

namespace kestrune {

// From here on, terminate and abort end the process at once with
// exit_code::kInternalFailure, showing nothing.
void endInternalFailuresQuietly();

}  // namespace kestrune
