#include "scripted_run.h"

#include "support.h"
#include "wait_bounds.h"

#include <stdexcept>

namespace kestrune::test {

namespace {

struct VisibleWindow {
    DWORD processId;
    bool found = false;
};

BOOL CALLBACK findVisibleWindow(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<VisibleWindow*>(param);
    DWORD processId = 0;
    ::GetWindowThreadProcessId(window, &processId);
    if (processId == search->processId && ::IsWindowVisible(window)) {
        search->found = true;
        return FALSE;
    }
    return TRUE;
}

// One standard handle of the program: the end it writes to, and how the
// test reads what arrived once it has ended.
class Redirection {
public:
    Redirection(Into into, const ScratchDir& folder, const wchar_t* name) : into_(into)
    {
        if (into == Into::Pipe) {
            Pipe pipe = makePipe(false);
            read_ = std::move(pipe.read);
            write_ = std::move(pipe.write);
        } else if (into == Into::File) {
            path_ = folder / name;
            SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
            file_.reset(::CreateFileW(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!file_)
                throw std::runtime_error("cannot create " + narrow(path_));
        }
    }

    HANDLE childEnd() const
    {
        if (into_ == Into::Pipe)
            return write_.get();
        return into_ == Into::File ? file_.get() : nullptr;
    }
    // Once the program has its copy: ours must go, or the pipe never ends.
    void started() { write_.reset(); }

    // The program writes a few lines, far below what a pipe holds, so the
    // pipe is read once it has ended.
    std::string collect()
    {
        if (into_ == Into::Pipe) {
            std::string text;
            char buffer[512];
            DWORD read = 0;
            while (::ReadFile(read_.get(), buffer, sizeof buffer, &read, nullptr) && read)
                text.append(buffer, read);
            return text;
        }
        if (into_ == Into::File) {
            file_.reset();
            const std::vector<std::byte> bytes = readFile(path_);
            return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        }
        return {};
    }

private:
    Into into_;
    unique_handle read_;
    unique_handle write_;
    std::wstring path_;
    unique_hfile file_;
};

}  // namespace

ScriptedRun runAsScript(const std::wstring& exe, const Script& script)
{
    ScratchDir folder(L"kestrune-script");
    Redirection output(script.output, folder, L"output.txt");
    Redirection errors(script.errors, folder, L"errors.txt");

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Given even as nothing (NULL): the program must then write nowhere.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output.childEnd();
    startup.hStdError = errors.childEnd();
    std::wstring commandLine = L"\"" + exe + L"\"";
    if (!script.arguments.empty())
        commandLine += L" " + script.arguments;
    PROCESS_INFORMATION info{};
    BOOL started = FALSE;
    if (script.limited) {
        unique_handle token;
        TOKEN_LINKED_TOKEN linked{};
        DWORD size = 0;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put()) ||
            !::GetTokenInformation(token.get(), TokenLinkedToken, &linked, sizeof linked, &size))
            throw std::runtime_error("no limited token to start the program with");
        const unique_handle limited(linked.LinkedToken);
        started = ::CreateProcessAsUserW(limited.get(), exe.c_str(), commandLine.data(), nullptr,
                                         nullptr, TRUE, 0, nullptr, nullptr, &startup, &info);
    } else {
        started = ::CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                                   nullptr, nullptr, &startup, &info);
    }
    if (!started)
        throw std::runtime_error("cannot start the program, error " +
                                 std::to_string(::GetLastError()));
    ::CloseHandle(info.hThread);
    const unique_handle process(info.hProcess);
    output.started();
    errors.started();

    ScriptedRun run;
    const DWORD begun = ::GetTickCount();
    for (;;) {
        // Looked at every 10 ms while the program runs: a box or a dialog
        // stays up far longer than that (and one waiting for a person would
        // also keep the program from ending).
        VisibleWindow search{info.dwProcessId};
        ::EnumWindows(findVisibleWindow, reinterpret_cast<LPARAM>(&search));
        run.showedWindow = run.showedWindow || search.found;
        if (::WaitForSingleObject(process.get(), 10) == WAIT_OBJECT_0)
            break;
        if (::GetTickCount() - begun > bounds::kStepMs) {
            ::TerminateProcess(process.get(), 99);
            ::WaitForSingleObject(process.get(), bounds::kStepMs);
            throw std::runtime_error("the program did not end by itself: " + narrow(commandLine) +
                                     (run.showedWindow ? " (it showed a window)" : ""));
        }
    }
    ::GetExitCodeProcess(process.get(), &run.exitCode);
    run.output = output.collect();
    run.errors = errors.collect();
    return run;
}

}  // namespace kestrune::test
