#include "command_line/silent_run.h"

#include "command_line/standard_output.h"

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

}  // namespace kestrune
