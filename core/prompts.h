#pragma once

#include <optional>
#include <string>

namespace kestrune {

// What the game-folder and installation logic asks of the user. The main
// window provides the real message box and file dialog; tests provide fakes.
class Prompts {
public:
    // Shows an informational message and returns once it is dismissed.
    virtual void showMessage(const std::wstring& text) = 0;
    // Runs the file-open dialog, in startFolder (when not empty) with ET.exe
    // proposed: the chosen full file name, or nothing when the user cancels.
    virtual std::optional<std::wstring> chooseFile(const std::wstring& startFolder) = 0;
    // A question: true for Yes (the default), false for No.
    virtual bool askYesNo(const std::wstring& text) = 0;

protected:
    ~Prompts() = default;
};

}  // namespace kestrune
