#include "start_up_figures.h"

#include "bench_support.h"

namespace bench {

namespace {

struct WindowSearch {
    DWORD processId;
    HWND found = nullptr;
};

// TRUE asks EnumWindows for the next window, FALSE ends the search at the first match.
BOOL CALLBACK findShownWindow(HWND window, LPARAM parameter)
{
    auto* search = reinterpret_cast<WindowSearch*>(parameter);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || !::IsWindowVisible(window))
        return TRUE;
    // A visible window of no size (such as the owner window that carries a
    // program's taskbar button) is not what the player sees.
    RECT rect;
    if (!::GetWindowRect(window, &rect) || rect.right <= rect.left || rect.bottom <= rect.top)
        return TRUE;
    search->found = window;
    return FALSE;
}

constexpr DWORD kWindowWaitMs = 15000;

}  // namespace

StartResult timeStartUp(const std::wstring& program)
{
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    double start = 0;
    const PROCESS_INFORMATION process = startProcess(commandLine, startup, false, &start);
    ::CloseHandle(process.hThread);

    StartResult result;
    WindowSearch search{process.dwProcessId};
    for (;;) {
        ::EnumWindows(findShownWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            result.seconds = now() - start;
            break;
        }
        // Polls every millisecond, and notices a child that ends windowless.
        if (::WaitForSingleObject(process.hProcess, 1) == WAIT_OBJECT_0) {
            DWORD code = 0;
            ::GetExitCodeProcess(process.hProcess, &code);
            result.why = L"ended with code " + std::to_wstring(code) + L" before any window";
            break;
        }
        if ((now() - start) * 1000 > kWindowWaitMs) {
            result.why = L"no window within " + std::to_wstring(kWindowWaitMs / 1000) + L" s";
            break;
        }
    }

    if (search.found) {
        wchar_t name[64] = L"";
        ::GetClassNameW(search.found, name, 64);
        result.windowClass = name;
        ::PostMessageW(search.found, WM_CLOSE, 0, 0);
    }
    if (::WaitForSingleObject(process.hProcess, 5000) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.hProcess, 1);
        ::WaitForSingleObject(process.hProcess, 5000);
    }
    ::CloseHandle(process.hProcess);
    return result;
}

std::vector<StartFigures> measureStartUp(const std::vector<std::wstring>& programs,
                                         const StartUpRounds& rounds)
{
    std::vector<StartFigures> figures(programs.size());
    std::vector<std::function<std::optional<double>()>> sides;
    for (size_t p = 0; p < programs.size(); ++p)
        sides.push_back([&, p]() -> std::optional<double> {
            if (!figures[p].failure.empty())
                return std::nullopt;
            const StartResult result = timeStartUp(programs[p]);
            if (!result.seconds) {
                figures[p].failure = result.why;
                return std::nullopt;
            }
            figures[p].windowClass = result.windowClass;
            return result.seconds;
        });
    const double started = now();
    const Enough enough = [&](const std::vector<Times>& times) {
        const Ratio ratio = pairedRatio(times[0], times[1]);
        return (ratio.pairs && ratio.high - ratio.low <= rounds.width) ||
               now() - started > rounds.seconds;
    };
    constexpr int kWarmUp = 2;
    std::vector<Times> times = interleave(sides, rounds.least, kWarmUp, enough);
    for (size_t p = 0; p < programs.size(); ++p)
        figures[p].seconds = std::move(times[p]);
    return figures;
}

}  // namespace bench
