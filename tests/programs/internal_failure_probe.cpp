// Test helper: a windowed program like kestrune.exe that sets up the same
// end for internal failures, then fails as told:
//   internal_failure_probe terminate | abort | noexcept
#include "process/internal_failure.h"

#include <windows.h>

#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string_view>

namespace {

void fail() { throw std::runtime_error("escaped"); }

void throwsThroughNoexcept() noexcept { fail(); }

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    kestrune::endInternalFailuresQuietly();
    const std::wstring_view how = __argc > 1 ? __wargv[1] : L"";
    if (how == L"terminate")
        std::terminate();
    if (how == L"abort")
        std::abort();
    if (how == L"noexcept")
        throwsThroughNoexcept();
    return 0;
}
