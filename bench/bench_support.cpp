#include "bench_support.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace bench {

[[noreturn]] void die(const std::wstring& what)
{
    std::fwprintf(stderr, L"kestrune_bench: %ls (error %lu)\n", what.c_str(), ::GetLastError());
    std::exit(2);
}

double now()
{
    // The counter's frequency is fixed while the system runs, so it is asked for once.
    static const double ticksPerSecond = [] {
        LARGE_INTEGER frequency;
        ::QueryPerformanceFrequency(&frequency);
        return static_cast<double>(frequency.QuadPart);
    }();
    LARGE_INTEGER counter;
    ::QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / ticksPerSecond;
}

Stats stats(std::vector<double> values)
{
    if (values.empty())
        return {0, 0, 0};
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // An even count has no middle value, so the two around it are averaged: 1, 2, 4, 9 gives (2 +
    // 4) / 2 = 3.
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

Stats stats(const Times& times)
{
    std::vector<double> values;
    for (const std::optional<double>& time : times) {
        if (time)
            values.push_back(*time);
    }
    return stats(std::move(values));
}

Ratio pairedRatio(const Times& side, const Times& reference)
{
    std::vector<double> ratios;
    for (size_t round = 0; round < side.size() && round < reference.size(); ++round) {
        if (side[round] && reference[round])
            ratios.push_back(*side[round] / *reference[round]);
    }
    if (ratios.empty())
        return {0, 0, 0, 0};
    std::sort(ratios.begin(), ratios.end());
    // The k-th smallest and the k-th largest ratio bound the median with a
    // confidence of 1 - 2 P(B < k), B binomial (n, 1/2): k is the largest
    // for which that is at least 95 %. Below 6 pairs none is: their range.
    const size_t n = ratios.size();
    size_t k = 1;
    double below = 0;  // P(B <= j)
    for (size_t j = 0; j < n / 2; ++j) {
        below += std::exp(std::lgamma(n + 1.0) - std::lgamma(j + 1.0) - std::lgamma(n - j + 1.0) -
                          n * std::log(2.0));
        if (below > 0.025)
            break;
        k = j + 1;
    }
    return {stats(ratios).median, ratios[k - 1], ratios[n - k], n};
}

std::wstring tempFolder(const wchar_t* stem)
{
    wchar_t temp[MAX_PATH];
    if (!::GetTempPathW(MAX_PATH, temp))
        die(L"GetTempPathW");
    // GetTempPathW ends its result with a backslash, so none is added. The process ID keeps
    // benchmarks running at the same time apart.
    std::wstring folder =
        std::wstring(temp) + stem + L"-" + std::to_wstring(::GetCurrentProcessId());
    if (!::CreateDirectoryW(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
        die(L"cannot create " + folder);
    return folder;
}

void removeFolder(const std::wstring& folder)
{
    // Only these names are deleted, and a folder that still holds anything else stays, because
    // RemoveDirectoryW takes empty ones only.
    for (const wchar_t* name : {L"ET.exe", L"ETDED.exe", L"ET.exe.bak", L"ETDED.exe.bak"})
        ::DeleteFileW((folder + L"\\" + name).c_str());
    ::RemoveDirectoryW(folder.c_str());
}

std::vector<std::byte> readFile(const std::wstring& path)
{
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        die(L"cannot open " + path);
    LARGE_INTEGER size;
    ::GetFileSizeEx(file, &size);
    std::vector<std::byte> bytes(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    // An empty file skips the read and gives an empty vector; a short read counts as a failure.
    if (!bytes.empty() && (!::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read,
                                       nullptr) ||
                           read != bytes.size()))
        die(L"cannot read " + path);
    ::CloseHandle(file);
    return bytes;
}

std::vector<Times> interleave(const std::vector<Side>& sides, int runs, int warmUp,
                              const Enough& enough)
{
    std::vector<Times> times(sides.size());
    const int count = static_cast<int>(sides.size());
    for (int round = -warmUp; round < runs || (enough && !enough(times)); ++round) {
        const int first = (round + warmUp) % count;
        for (int k = 0; k < count; ++k) {
            const int side = (first + k) % count;
            const std::optional<double> seconds = sides[side]();
            if (round >= 0)
                times[side].push_back(seconds);
        }
    }
    return times;
}

std::wstring ownPath()
{
    std::wstring path(MAX_PATH, L'\0');
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), MAX_PATH);
    // A length equal to the buffer's size means the path was cut off.
    if (length == 0 || length == MAX_PATH)
        die(L"GetModuleFileNameW");
    path.resize(length);
    return path;
}

PROCESS_INFORMATION startProcess(std::wstring& commandLine, const STARTUPINFOW& startup,
                                 bool inheritHandles, double* started)
{
    constexpr int kTries = 3;
    constexpr DWORD kBetweenTriesMs = 200;
    PROCESS_INFORMATION process{};
    for (int tries = 1;; ++tries) {
        if (started)
            *started = now();
        STARTUPINFOW copy = startup;
        if (::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, inheritHandles, 0,
                             nullptr, nullptr, &copy, &process))
            return process;
        if (tries == kTries)
            die(L"cannot start " + commandLine);
        std::printf("kestrune_bench: a start refused (error %lu), tried again: %ls\n",
                    ::GetLastError(), commandLine.c_str());
        std::fflush(stdout);
        ::Sleep(kBetweenTriesMs);
    }
}

std::string runAndCapture(std::wstring commandLine)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd, writeEnd;
    if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        die(L"CreatePipe");
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    const PROCESS_INFORMATION process = startProcess(commandLine, startup, true);
    ::CloseHandle(writeEnd);
    ::CloseHandle(process.hThread);
    std::string output;
    char buffer[256];
    DWORD read = 0;
    while (::ReadFile(readEnd, buffer, sizeof buffer, &read, nullptr) && read > 0)
        output.append(buffer, read);
    ::CloseHandle(readEnd);
    if (::WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.hProcess, 1);
        die(L"no end after 30 s: " + commandLine);
    }
    DWORD exitCode = 1;
    ::GetExitCodeProcess(process.hProcess, &exitCode);
    ::CloseHandle(process.hProcess);
    if (exitCode != 0)
        die(L"failed: " + commandLine);
    return output;
}

std::string narrow(const std::wstring& text)
{
    std::string out;
    // A character outside the 16-bit range is two units here and becomes two question marks.
    for (wchar_t c : text)
        out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

}  // namespace bench
