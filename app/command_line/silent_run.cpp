#include "command_line/silent_run.h"

#include "command_line/standard_output.h"
#include "session/session_end.h"
#include "switch/switch_waits.h"

namespace kestrune {

void SilentRun::showMessage(const std::wstring& text)
{
    writeStandard(StandardStream::Output, text);
}

void SilentRun::showError(const std::wstring& text)
{
    writeStandard(StandardStream::Error, withFullStop(text));
}

bool SilentRun::askRetryAsAdministrator(const std::wstring& failure)
{
    showError(failure);
    return false;
}

std::wstring SilentRun::runSwitch(const SwitchRun& run)
{
    SwitchWaits waits(nullptr);
    // Declared after waits, so it is destroyed before the object it was given.
    const SessionEndListener listener(waits);
    return run(waits);
}

}  // namespace kestrune
