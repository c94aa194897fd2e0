// Installing a version, with the way out Windows' protection calls for: when
// the game folder refuses our writes, offer to do it again as administrator.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace kestrune {

class Boxes;
class Prompts;

struct Installation {
    // Installed: the window's work is done.
    bool closesWindow;
    // The command line's exit code (exit_code.h): installed; rights needed
    // (the offer declined or not made); the elevated copy's own code when
    // one ran.
    DWORD exitCode;
};

// Installs into folder. A refusal for want of rights (an AccessDenied:
// not a file in use, not a read-only one), in a process that is not
// elevated already and may offer (mayOffer: not itself started by the
// offer), in a folder on this machine, becomes a question; on Yes an
// elevated copy installs into the same folder, given by its final path
// (pathForEveryToken), while `window` waits disabled. Other failures throw,
// and so does the refusal when no offer may be made. The installation has
// let go of the folder's lock before the question is asked.
Installation installOfferingAdministrator(bool isVersionA, const std::wstring& folder,
                                          Prompts& prompts, Boxes& boxes, HWND window,
                                          bool mayOffer);

namespace seams {
// The installation, the elevation check and the elevated copy, replaced by
// the tests to run the whole decision without a protected folder.
extern void (*installVersion)(bool isVersionA, const std::wstring& folder, Prompts& prompts);
extern bool (*isElevated)();
extern std::optional<DWORD> (*runElevatedCopy)(const std::wstring& parameters, HWND window);
}  // namespace seams

}  // namespace kestrune
