#include "command_line/run_command_line.h"

#include "administrator/retry_as_administrator.h"
#include "command_line/given_folder.h"
#include "command_line/report_installed_version.h"
#include "command_line/silent_run.h"
#include "exit_code.h"
#include "folder/first_start.h"
#include "folder/game_folder.h"
#include "prompts.h"
#include "session/session_end.h"
#include "texts.h"
#include "window/application.h"
#include "window/open_dialog.h"
#include "window/switch_thread.h"

namespace kestrune {

namespace {

// The application's boxes and the file dialog, owned by the application's
// window since there is no main window.
class CommandLinePrompts final : public Prompts {
public:
    explicit CommandLinePrompts(TApplication& application) : application_(application) {}
    void showMessage(const std::wstring& text) override { application_.showMessage(text); }
    std::optional<std::wstring> chooseFile(const std::wstring& startFolder) override
    {
        return dialog_.Execute(application_.handle(), startFolder);
    }
    bool askYesNo(const std::wstring& text) override { return application_.askYesNo(text); }
    // Beside the application's window, never shown, whose thread answers
    // meanwhile: the session's end is heard there, and the reason to wait
    // given on it (session/session_end.h).
    std::wstring runSwitch(const SwitchRun& run) override
    {
        SwitchWaits waits(nullptr);
        return runBesideTheWindow(run, waits, application_.handle());
    }

private:
    TApplication& application_;
    TOpenDialog dialog_;
};

}  // namespace

DWORD runCommandLine(const CommandLine& command, TApplication& application)
{
    CommandLinePrompts prompts(application);
    return runCommandLine(command, application, prompts);
}

DWORD runSilently(const CommandLine& command)
{
    // Nor any of the system's own boxes: a folder on a drive with no disk in
    // it would otherwise have Windows ask for one, and wait; a crash would
    // wait on Windows' box saying the program stopped working.
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX | SEM_NOGPFAULTERRORBOX);
    SilentRun silent;
    return runCommandLine(command, silent, silent);
}

DWORD runCommandLine(const CommandLine& command, Boxes& boxes, Prompts& prompts)
{
    switch (command.mode) {
    // The window, where nobody can see it (no visible window station): no
    // action to guess, and a script is told what it should have said.
    case CommandLine::Mode::Window:
    case CommandLine::Mode::Invalid:
        // Nothing read or written for a command line we do not understand.
        boxes.showError(texts::kBadCommandLine);
        return exit_code::kBadCommandLine;
    case CommandLine::Mode::Usage:
        // Answers the question and nothing else: no registry, no files.
        boxes.showMessage(texts::kCommandLineUsage);
        return exit_code::kSuccess;
    case CommandLine::Mode::Install:
    case CommandLine::Mode::Query:
        break;
    }
    try {
        // A folder given on the command line must be the game's, and the
        // registry is neither read nor written.
        if (command.folder)
            GameFolder = givenGameFolder(*command.folder);
        else
            loadGameFolder();
        if (command.mode == CommandLine::Mode::Query)
            return reportInstalledVersion(boxes, command.silent);
        if (GameFolder.empty() && command.silent) {
            // Decided here, before the first start would ask for a folder:
            // nobody is there to choose one.
            boxes.showError(texts::kNotConfigured);
            return exit_code::kNotConfigured;
        }
        // The found game offered, else a folder asked for: installed into
        // either, as the command asked (the window installs only into the
        // found one, and is clicked again).
        if (!haveOrChooseGameFolder(prompts))
            return exit_code::kNotConfigured;
        const Installation installation = installOfferingAdministrator(
            command.isVersionA, GameFolder, prompts, boxes, nullptr, !command.startedByOffer);
        return installation.exitCode;
    } catch (const SwitchCancelled&) {
        // By the session's end, before the first change: nothing written,
        // so not installed. A box would only hold the logoff; a script reads
        // why.
        if (command.silent)
            boxes.showError(cancelledBySessionEndText());
        return exit_code::kFailure;
    } catch (const std::exception& failure) {
        boxes.showFailure(failure);
        return exit_code::forFailure(failure);
    }
}

}  // namespace kestrune
