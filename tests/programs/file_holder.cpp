// Test helper: keeps a file open with no sharing, as a running game keeps its
// executable, until stdin closes or kHeldFileMs have passed.
//   file_holder <path>   prints "ready" once the file is held
#include "wait_bounds.h"

#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
        return 2;
    HANDLE file = ::CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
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
