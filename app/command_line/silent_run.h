// "/S": a run for scripts and scheduled tasks, where nobody is there to
// answer. Everything a box would say goes to the standard output (success)
// or error (the rest); no window, no dialog, no question is ever shown, so
// the process always ends by itself.
#pragma once

#include "boxes.h"
#include "prompts.h"

namespace kestrune {

class SilentRun final : public Boxes, public Prompts {
public:
    void showMessage(const std::wstring& text) override;
    void showError(const std::wstring& text) override;
    // Writes the failure alone and answers No: the offer is never made, the
    // run ends with "rights needed".
    bool askRetryAsAdministrator(const std::wstring& failure) override;
    // Never shows the dialog: nobody would answer it. The command line
    // reports "not configured" before it could be asked for; this stays as
    // the safety net that keeps a silent run from ever waiting.
    std::optional<std::wstring> chooseFile(const std::wstring&) override { return std::nullopt; }
    // No: nothing is ever stored without a person to confirm it. The
    // command line reports "not configured" before it could be asked.
    bool askYesNo(const std::wstring&) override { return false; }
    // On this thread, with a hidden window on another that hears the
    // session's end meanwhile (session/session_end.h).
    std::wstring runSwitch(const SwitchRun& run) override;
};

}  // namespace kestrune
