// The entry of the end-to-end tests: GoogleTest's own options, and
// --program=PATH, the kestrune.exe to drive. Without it, the tests drive the
// one built beside them; scripts/test.sh gives the shipped release to the
// 32-bit run, so that the very file players download is what is tested.
#include "end_to_end/gui_fixture.h"

#include <cstdio>
#include <string_view>

namespace kestrune::test {
namespace {

std::wstring program;

}  // namespace

const std::wstring& programUnderTest() { return program; }

}  // namespace kestrune::test

int wmain(int argc, wchar_t** argv)
{
    using namespace kestrune::test;
    ::testing::InitGoogleTest(&argc, argv);  // takes out the options it knows

    std::wstring chosen = moduleDir() + L"\\..\\app\\kestrune.exe";
    constexpr std::wstring_view option = L"--program=";
    for (int i = 1; i < argc; ++i) {
        const std::wstring_view argument = argv[i];
        if (!argument.starts_with(option)) {
            // A mistyped option must not quietly test another program.
            std::fprintf(stderr, "Unknown option: %s\n", narrow(argv[i]).c_str());
            return 2;
        }
        chosen = argument.substr(option.size());
    }
    std::wstring full(32768, L'\0');
    const DWORD length = ::GetFullPathNameW(chosen.c_str(), static_cast<DWORD>(full.size()),
                                            full.data(), nullptr);
    if (length == 0 || length >= full.size()) {
        std::fprintf(stderr, "Not a path: %s\n", narrow(chosen).c_str());
        return 2;
    }
    full.resize(length);
    program = full;
    std::printf("Program under test: %s\n", narrow(program).c_str());
    if (::GetFileAttributesW(program.c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::fprintf(stderr, "No such program: %s\n", narrow(program).c_str());
        return 2;
    }
    std::fflush(stdout);
    return RUN_ALL_TESTS();
}
