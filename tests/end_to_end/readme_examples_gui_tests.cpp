// The batch examples of the command line's document (docs/command-line.md),
// run by Wine's cmd exactly as it shows them: kestrune.exe beside the batch
// file, D: a drive of the test's own.
#include "command_line/command_line.h"
#include "end_to_end/gui_fixture.h"
#include "texts.h"

#include <stdexcept>

namespace kestrune::test {
namespace {

// The document as the test carries it (a resource, wherever the tests run).
std::string commandLineDocument()
{
    const HRSRC found =
        ::FindResourceW(nullptr, L"COMMAND_LINE", MAKEINTRESOURCEW(10));  // RT_RCDATA
    const HGLOBAL loaded = found ? ::LoadResource(nullptr, found) : nullptr;
    if (!loaded)
        throw std::runtime_error("the command line's document is not in the test program");
    return std::string(static_cast<const char*>(::LockResource(loaded)),
                       ::SizeofResource(nullptr, found));
}

// Its ```bat blocks that a batch file can hold (not the command line that
// creates a scheduled task), with Windows' line ends.
std::vector<std::string> batchExamples()
{
    const std::string text = commandLineDocument();
    std::vector<std::string> examples;
    const std::string open = "```bat\n";
    for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
        at += open.size();
        const size_t end = text.find("```", at);
        const std::string block = text.substr(at, end - at);
        at = end;
        if (block.find("schtasks") != std::string::npos)
            continue;
        std::string lines;
        for (const char c : block)
            lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
        examples.push_back(lines);
    }
    return examples;
}

// "cmd /c exemple.bat" in the folder: the batch file's exit code.
DWORD runBatch(const std::wstring& folder)
{
    // Under Wine the first program that needs the desktop window starts the
    // desktop's own process, handing it its standard error for as long as
    // the desktop lives. Were that kestrune.exe, the desktop would keep the
    // batch's kestrune.log open, and the next ">> kestrune.log" would be
    // refused (Wine's cmd opens it sharing no writing): the line skipped,
    // errorlevel 0. Asked for here, the desktop keeps the test's own.
    ::GetDesktopWindow();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    std::wstring commandLine = L"cmd.exe /c exemple.bat";
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                          nullptr, folder.c_str(), &startup, &info))
        throw std::runtime_error("cmd could not be started");
    const unique_handle process(info.hProcess);
    ::CloseHandle(info.hThread);
    if (::WaitForSingleObject(process.get(), bounds::kStepMs) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.get(), 99);
        throw std::runtime_error("the batch file did not end");
    }
    DWORD code = 0;
    ::GetExitCodeProcess(process.get(), &code);
    return code;
}

TEST_F(GuiTest, ReadmeBatchExampleKeepsVersionAInstalled)
{
    const std::vector<std::string> examples = batchExamples();
    ASSERT_EQ(examples.size(), 1u) << "the document's batch examples changed: cover each here";

    const ScratchDir here(L"kestrune-bat");  // the batch file and kestrune.exe
    ASSERT_TRUE(::CopyFileW(programUnderTest().c_str(), (here / L"kestrune.exe").c_str(), TRUE));
    writeFile(here / L"exemple.bat",
              std::vector<std::byte>(reinterpret_cast<const std::byte*>(examples[0].data()),
                                     reinterpret_cast<const std::byte*>(examples[0].data()) +
                                         examples[0].size()));
    const ScratchDir drive(L"kestrune-d");
    const WineDrive mapped(L'D', drive.path());
    const std::wstring folder = L"D:\\Jeux\\ET";
    ASSERT_TRUE(::CreateDirectoryW(L"D:\\Jeux", nullptr));
    const std::string log = narrow(std::wstring(texts::kInstalledA) + L"\r\n");

    // B in place: A put back over it, the batch waiting for the program.
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    writeFile(folder + L"\\ET.exe", payloadBytes(L"ET_B"));
    writeFile(folder + L"\\ETDED.exe", payloadBytes(L"ETDED_B"));
    EXPECT_EQ(runBatch(here.path()), 0u);
    EXPECT_EQ(readFile(folder + L"\\ET.exe"), payloadBytes(L"ET_A"));
    EXPECT_EQ(readFile(folder + L"\\ETDED.exe"), payloadBytes(L"ETDED_A"));
    const std::vector<std::byte> written = readFile(here / L"kestrune.log");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(written.data()), written.size()), log);

    // A in place: nothing written.
    const FILETIME before = lastWriteTime(folder + L"\\ET.exe");
    EXPECT_EQ(runBatch(here.path()), 0u);
    EXPECT_TRUE(lastWriteTime(folder + L"\\ET.exe") == before);

    // No game there: the failure's code.
    ASSERT_TRUE(::DeleteFileW((folder + L"\\ET.exe").c_str()));
    ASSERT_TRUE(::DeleteFileW((folder + L"\\ETDED.exe").c_str()));
    ASSERT_TRUE(::RemoveDirectoryW(folder.c_str()));
    EXPECT_EQ(runBatch(here.path()), 1u) << "kestrune.log: " << [&] {
        const std::vector<std::byte> text = readFile(here / L"kestrune.log");
        return std::string(reinterpret_cast<const char*>(text.data()), text.size());
    }();
    EXPECT_FALSE(storedGameFolderValue());
}

}  // namespace
}  // namespace kestrune::test
