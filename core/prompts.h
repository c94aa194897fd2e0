// What the program's logic asks of the player: a message, a question, a file.
// The window answers with its boxes and the file dialog, a run from the
// command line with the application's, a silent run never asks, and the
// tests answer from a script; core/ never shows anything itself.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace kestrune {

class SwitchWaits;

class Prompts {
public:
    // Shows an informational message and returns once it is dismissed.
    virtual void showMessage(const std::wstring& text) = 0;
    // Runs the file-open dialog, in startFolder (when not empty) with ET.exe
    // proposed: the chosen full file name, or nothing when the user cancels.
    virtual std::optional<std::wstring> chooseFile(const std::wstring& startFolder) = 0;
    // A question: true for Yes (the default), false for No.
    virtual bool askYesNo(const std::wstring& text) = 0;

    // The switch itself (run, given the waits it is to use), run where the
    // player sees it wait; its text or its failure. Here on the caller's
    // thread with plain waits; the window runs it beside its own thread,
    // answering all the while, shows what it waits for and cancels it when
    // closed (switch/install.cpp).
    using SwitchRun = std::function<std::wstring(SwitchWaits& waits)>;
    virtual std::wstring runSwitch(const SwitchRun& run);

protected:
    ~Prompts() = default;
};

}  // namespace kestrune
