// Test helper: one installation into a folder, as the program makes it, for
// the test that kills it half-way.
//   install_runner <folder> a|b [copy] [held]
// Writes "go" to stdout just before installing, then "done <microseconds>"
// once both files are in place; exit code 0, or 1 with the failure's text.
// With "copy", hard links are refused as on FAT32. With "held", the switch
// stops for a while between its two renames: left to itself, that moment
// lasts no longer than one rename, too short for a kill to land in it.
#include "error.h"
#include "folder/game_folder.h"
#include "prompts.h"
#include "switch/backup.h"
#include "switch/install.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>

namespace {

class SilentPrompts final : public kestrune::Prompts {
public:
    void showMessage(const std::wstring&) override {}
    std::optional<std::wstring> chooseFile(const std::wstring&) override { return std::nullopt; }
    bool askYesNo(const std::wstring&) override { return false; }
};

// Long beside one rename, and about as long as a whole installation: kills
// spread over the run land before, between and after the renames alike.
constexpr DWORD kHeldBetweenRenamesMs = 40;

BOOL WINAPI refuseHardLink(LPCWSTR, LPCWSTR, LPSECURITY_ATTRIBUTES)
{
    ::SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
}

void say(const std::string& line)
{
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()),
                &written, nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3)
        return 2;
    kestrune::GameFolder = argv[1];
    const bool isVersionA = std::wcscmp(argv[2], L"a") == 0;
    for (int i = 3; i < argc; ++i) {
        if (std::wcscmp(argv[i], L"copy") == 0)
            kestrune::seams::createHardLink = refuseHardLink;
        else if (std::wcscmp(argv[i], L"held") == 0)
            kestrune::seams::betweenRenames = [] { ::Sleep(kHeldBetweenRenamesMs); };
        else
            return 2;
    }
    SilentPrompts prompts;
    LARGE_INTEGER frequency, start, end;
    ::QueryPerformanceFrequency(&frequency);
    say("go\n");
    ::QueryPerformanceCounter(&start);
    try {
        kestrune::installVersion(isVersionA, kestrune::GameFolder, prompts);
    } catch (const kestrune::Error& error) {
        say(std::string("error ") + error.what() + "\n");
        return 1;
    }
    ::QueryPerformanceCounter(&end);
    say("done " +
        std::to_string((end.QuadPart - start.QuadPart) * 1000000 / frequency.QuadPart) + "\n");
    return 0;
}
