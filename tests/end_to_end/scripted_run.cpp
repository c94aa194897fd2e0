#include "end_to_end/scripted_run.h"

#include "support.h"
#include "wait_bounds.h"

#include <cstdio>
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
        } else if (into == Into::Console) {
            if (!canRedirectToConsole())
                throw std::runtime_error("no console to write to");
            SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
            // A buffer of its own: what the program writes, and nothing else.
            console_.reset(::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                                       FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                       &inherit, CONSOLE_TEXTMODE_BUFFER,
                                                       nullptr));
            if (!console_)
                throw std::runtime_error("CreateConsoleScreenBuffer failed, error " +
                                         std::to_string(::GetLastError()));
        }
    }

    HANDLE childEnd() const
    {
        if (into_ == Into::Pipe)
            return write_.get();
        if (into_ == Into::Console)
            return console_.get();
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
        if (into_ == Into::Console)
            return consoleRows();
        return {};
    }

private:
    // The rows up to the last one written, without their trailing blanks.
    std::string consoleRows()
    {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (!::GetConsoleScreenBufferInfo(console_.get(), &info))
            throw std::runtime_error("GetConsoleScreenBufferInfo failed");
        std::wstring text;
        std::wstring row(static_cast<size_t>(info.dwSize.X), L' ');
        for (SHORT y = 0; y < info.dwSize.Y; ++y) {
            DWORD read = 0;
            if (!::ReadConsoleOutputCharacterW(console_.get(), row.data(), info.dwSize.X, {0, y},
                                               &read))
                throw std::runtime_error("ReadConsoleOutputCharacterW failed");
            text += row.substr(0, row.find_last_not_of(L' ') + 1) + L"\r\n";
        }
        while (text.ends_with(L"\r\n\r\n"))
            text.resize(text.size() - 2);
        return text == L"\r\n" ? std::string() : narrow(text);
    }

    Into into_;
    unique_hfile console_;  // CreateConsoleScreenBuffer fails with INVALID_HANDLE_VALUE
    unique_handle read_;
    unique_handle write_;
    std::wstring path_;
    unique_hfile file_;
};

}  // namespace

HiddenStation::HiddenStation()
{
    // A name of this process's own: two runs of the tests never share one.
    const std::wstring name = L"kestrune-hidden-" + std::to_wstring(::GetCurrentProcessId());
    station_ = ::CreateWindowStationW(name.c_str(), 0, WINSTA_ALL_ACCESS, nullptr);
    if (!station_)
        throw std::runtime_error("CreateWindowStationW failed, error " +
                                 std::to_string(::GetLastError()));
    // A desktop is made in the process's current station: switched to the
    // new one for that, and back.
    const HWINSTA ours = ::GetProcessWindowStation();
    if (::SetProcessWindowStation(station_)) {
        desktop_ = ::CreateDesktopW(L"Default", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
        ::SetProcessWindowStation(ours);
    }
    if (!desktop_) {
        ::CloseWindowStation(station_);
        throw std::runtime_error("no desktop in the hidden window station");
    }
    desktopName_ = name + L"\\Default";
}

HiddenStation::~HiddenStation()
{
    ::CloseDesktop(desktop_);
    ::CloseWindowStation(station_);
}

bool canRedirectToConsole()
{
    // Whether the test is attached to a console is seen by making a buffer
    // in it (Wine's console for a program started from Linux has no window
    // and lists no processes). Started by CTest, the test may have pipes and
    // no console: it makes one.
    const auto canMakeBuffer = [] {
        const HANDLE buffer =
            ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        CONSOLE_TEXTMODE_BUFFER, nullptr);
        if (buffer == INVALID_HANDLE_VALUE)
            return false;
        ::CloseHandle(buffer);
        return true;
    };
    if (canMakeBuffer())
        return true;
    // Wine attaches a program started from Linux to a console of its own
    // that makes no buffers: a real one takes its place, unless the test's
    // output is that console (run by hand), which must keep working.
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE errors = ::GetStdHandle(STD_ERROR_HANDLE);
    if (::GetFileType(output) == FILE_TYPE_CHAR || ::GetFileType(errors) == FILE_TYPE_CHAR)
        return false;
    ::FreeConsole();
    const bool made = ::AllocConsole() && canMakeBuffer();
    // The new console would otherwise become the test's own output.
    ::SetStdHandle(STD_OUTPUT_HANDLE, output);
    ::SetStdHandle(STD_ERROR_HANDLE, errors);
    if (!made)
        std::fprintf(stderr, "no console: error %lu\n", ::GetLastError());
    return made;
}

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
    std::wstring desktop = script.station ? script.station->desktopName() : L"";
    if (script.station)
        startup.lpDesktop = desktop.data();
    std::wstring commandLine = L"\"" + exe + L"\"";
    if (!script.arguments.empty())
        commandLine += L" " + script.arguments;
    StartedProgram started = startAsPlayer(exe, commandLine, script.limited, startup, true);
    const unique_handle process = std::move(started.process);
    output.started();
    errors.started();

    ScriptedRun run;
    const DWORD begun = ::GetTickCount();
    for (;;) {
        // Looked at every 10 ms while the program runs: a box or a dialog
        // stays up far longer than that (and one waiting for a person would
        // also keep the program from ending).
        VisibleWindow search{started.processId};
        if (script.station)
            ::EnumDesktopWindows(script.station->desktop(), findVisibleWindow,
                                 reinterpret_cast<LPARAM>(&search));
        else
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
