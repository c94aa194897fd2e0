#include "run_command_line.h"

#include "application.h"
#include "game_folder.h"
#include "open_dialog.h"
#include "prompts.h"
#include "retry_as_administrator.h"

namespace kestrune {

namespace {

// The application's boxes and the file dialog, owned by the application's
// window since there is no main window.
class CommandLinePrompts final : public Prompts {
public:
    explicit CommandLinePrompts(TApplication& application) : application_(application) {}
    void showMessage(const std::wstring& text) override { application_.showMessage(text); }
    std::optional<std::wstring> chooseFile() override
    {
        return dialog_.Execute(application_.handle());
    }

private:
    TApplication& application_;
    TOpenDialog dialog_;
};

}  // namespace

int runCommandLine(const CommandLine& command, TApplication& application)
{
    CommandLinePrompts prompts(application);
    try {
        // A folder given on the command line is used as it is, and the
        // registry is neither read nor written.
        if (command.folder)
            GameFolder = *command.folder;
        else
            loadGameFolder();
        const Installation installation = installOfferingAdministrator(
            command.isVersionA, prompts, application, nullptr, !command.startedByOffer);
        return static_cast<int>(installation.exitCode);
    } catch (const std::exception& failure) {
        application.showFailure(failure);
        return 1;
    }
}

}  // namespace kestrune
