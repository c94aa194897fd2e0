// What the program says to the player outside the main window's own work:
// boxes in an ordinary run (TApplication), the standard output and error in
// a silent one (SilentRun), so that the command line and the offer to retry
// as administrator are written once for both.
#pragma once

#include "strings.h"  // withFullStop, for those who show errors

#include <exception>
#include <string>

namespace kestrune {

class Boxes {
public:
    // Informational: a success, an answer.
    virtual void showMessage(const std::wstring& text) = 0;
    // A failure's text; the full stop is added as the error box adds it.
    virtual void showError(const std::wstring& text) = 0;
    // The failure's text, then the offer to retry as administrator: true
    // for Yes.
    virtual bool askRetryAsAdministrator(const std::wstring& failure) = 0;

    // The error for a caught failure, whatever its type.
    void showFailure(const std::exception& failure) { showError(failureText(failure)); }

    // What a caught failure tells the player: an Error's own text, a French
    // one for a lack of memory, the bare what() of anything else.
    static std::wstring failureText(const std::exception& failure);

protected:
    ~Boxes() = default;
};

}  // namespace kestrune
