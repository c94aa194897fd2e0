// Runs kestrune.exe the way a script or a scheduled task does: its standard
// output and error redirected (a pipe, a file, or nothing at all), nobody
// to click, the exit code as the result. Watches the whole run for any
// window of the program becoming visible.
#pragma once

#include <windows.h>

#include <string>

namespace kestrune::test {

// A window station that is not visible, with its desktop: where a scheduled
// task run whether the user is logged on or not, or a service, runs. A box
// there can never be pressed.
class HiddenStation {
public:
    HiddenStation();
    HiddenStation(const HiddenStation&) = delete;
    HiddenStation& operator=(const HiddenStation&) = delete;
    ~HiddenStation();
    // "station\\Default", as STARTUPINFOW.lpDesktop names it.
    const std::wstring& desktopName() const { return desktopName_; }
    HDESK desktop() const { return desktop_; }

private:
    HWINSTA station_ = nullptr;
    HDESK desktop_ = nullptr;
    std::wstring desktopName_;
};

// Where a standard handle of the program goes. Console: a screen buffer of
// the test's own console, read back as text, one "\r\n"-ended line a row.
enum class Into { Pipe, File, Console, Nothing };

struct Script {
    std::wstring arguments;
    bool limited = false;  // a player's token under UAC, as RunningProgram's
    Into output = Into::Pipe;
    Into errors = Into::File;
    // Started on that station's desktop instead of the test's own.
    const HiddenStation* station = nullptr;
};

struct ScriptedRun {
    DWORD exitCode = 0;
    std::string output;  // the bytes written, exactly
    std::string errors;
    bool showedWindow = false;  // any window of the program was ever visible (on its desktop)
};

// Waits for the program to end by itself within the bound of a step; a
// program that does not is ended and reported as a failure.
ScriptedRun runAsScript(const std::wstring& exe, const Script& script);

// Whether the test process has (or could make) a console for Into::Console.
bool canRedirectToConsole();

}  // namespace kestrune::test
