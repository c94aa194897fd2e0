// Test helper: keeps a file open with no sharing, as a running game keeps its
// executable, until stdin closes or kHeldFileMs have passed; or, told
// "reading", open for reading and sharing everything, as a virus scanner
// looks at a new file.
//   file_holder <path> [reading]   prints "ready" once the file is held,
//                                  "error N" when it cannot be opened
#include "wait_bounds.h"

#include <windows.h>

#include <cstdio>
#include <string_view>

int wmain(int argc, wchar_t** argv)
{
    const bool reading = argc == 3 && std::wstring_view(argv[2]) == L"reading";
    if (argc != 2 && !reading)
        return 2;
    HANDLE file =
        reading ? ::CreateFileW(argv[1], GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                : ::CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::printf("error %lu\n", ::GetLastError());
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    // Returns when the parent closes our stdin (or dies), bounded all the same.
    HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    const DWORD started = ::GetTickCount();
    char byte;
    DWORD read;
    while (::GetTickCount() - started < kestrune::test::bounds::kHeldFileMs &&
           ::ReadFile(input, &byte, 1, &read, nullptr) && read)
        ;
    ::CloseHandle(file);
    return 0;
}
