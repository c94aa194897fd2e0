// Prints the arguments the C runtime split from its command line, one per
// line in UTF-8: the parser kestrune.exe reads its own command line with.
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::wstring argument = argv[i];
        std::string utf8(argument.size() * 4, '\0');
        const int size = ::WideCharToMultiByte(CP_UTF8, 0, argument.data(),
                                               static_cast<int>(argument.size()), utf8.data(),
                                               static_cast<int>(utf8.size()), nullptr, nullptr);
        utf8.resize(size);
        std::printf("%s\n", utf8.c_str());
    }
    return 0;
}
