// Installing a version, with the way out Windows' protection calls for: when
// the game folder refuses our writes, offer to do it again as administrator.
#pragma once

#include <windows.h>

namespace kestrune {

class Prompts;
class TApplication;

struct Installation {
    // Installed, or a folder was asked for instead: the window's work is done.
    bool closesWindow;
    // 0 when installed; the elevated copy's code when it ran; 1 otherwise.
    DWORD exitCode;
};

// Installs from GameFolder. A refusal that an administrator would not meet,
// in a process that is not one already and may offer (mayOffer: not itself
// started by the offer), in a folder on this machine, becomes a question; on Yes an elevated copy installs
// into the same folder while `window` waits disabled. Other failures throw.
Installation installOfferingAdministrator(bool isVersionA, Prompts& prompts,
                                          TApplication& application, HWND window, bool mayOffer);

}  // namespace kestrune
