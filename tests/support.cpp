/*
 * Sets up and clears away what the tests need around the program: folders, files, registry keys,
 * child processes, and links made by the Linux host under Wine. The guard classes make something
 * in the constructor and undo it in the destructor, so they must be declared in the order their
 * effects build on each other. Set-up failures are thrown as std::runtime_error, while clean-up
 * mostly ignores its own. Host programs started through Wine cannot be waited for, so their effect
 * is polled for until a time limit. The registry helpers change the real keys of the account and
 * machine that run the tests.
 */
#include "support.h"

#include "files/file_identity.h"
#include "files/path.h"
#include "folder/first_start.h"
#include "folder/game_folder.h"
#include "switch/install.h"
#include "switch/replace_file.h"
#include "switch/temporary_file.h"
#include "versions/payload.h"
#include "wait_bounds.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cwctype>
#include <stdexcept>

namespace kestrune::test {

namespace {

// Empties the folder depth first, since RemoveDirectoryW takes only an empty one. A path that does
// not exist is harmless: entriesOf returns nothing and the last call fails unheeded. Failures are
// not reported, so callers that need the folder gone learn of it from their next step.
void removeTree(const std::wstring& path)
{
    for (const std::wstring& name : entriesOf(path)) {
        const std::wstring child = path + L"\\" + name;
        // The attributes are then reset because DeleteFileW refuses a read-only file.
        const DWORD attributes = ::GetFileAttributesW(child.c_str());
        ::SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a vanished entry
        // would pass for a folder.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            removeTree(child);
        else
            ::DeleteFileW(child.c_str());
    }
    ::RemoveDirectoryW(path.c_str());
}

}  // namespace

// Polls every 10 ms and returns false once kStepMs has passed. The condition is tried before the
// clock is looked at, so one that already holds costs no wait, and it may run many times, so it
// must bear repeating.
bool eventually(const std::function<bool()>& condition)
{
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives
    // 32 ms.
    const DWORD started = ::GetTickCount();
    while (!condition()) {
        if (::GetTickCount() - started > bounds::kStepMs)
            return false;
        ::Sleep(10);
    }
    return true;
}

// childReads says which end the child gets; the other stays with the test. A child that inherited
// the test's end as well would keep the pipe open, and the reader would never see its end.
Pipe makePipe(bool childReads)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!::CreatePipe(&read, &write, &inherit, 0))
        throw std::runtime_error("CreatePipe failed, error " + std::to_string(::GetLastError()));
    // Both handles are owned from here on, so neither leaks on a later exception.
    Pipe pipe{unique_handle(read), unique_handle(write)};
    // Only the child's end stays inheritable.
    ::SetHandleInformation(childReads ? write : read, HANDLE_FLAG_INHERIT, 0);
    return pipe;
}

// A Wine server busy with other work now and then refuses a new process
// (seen as a failed CreateProcess under load): tried again a few times, each
// failure's code printed so that a real one can be told from that.
unique_handle startProcess(const std::wstring& commandLine, HANDLE input, HANDLE output,
                           DWORD extraFlags)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = output;
    // Leaves only by the return on success or by the throw at the last attempt.
    for (int attempt = 1;; ++attempt) {
        PROCESS_INFORMATION info{};
        // CreateProcessW may write into the command line it is given, so each attempt starts from
        // a fresh copy.
        std::wstring mutableLine = commandLine;
        if (::CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr, TRUE,
                             CREATE_NO_WINDOW | extraFlags, nullptr, nullptr, &startup, &info)) {
            ::CloseHandle(info.hThread);
            return unique_handle(info.hProcess);
        }
        const std::string failure = "CreateProcess failed with error " +
                                    std::to_string(::GetLastError()) + " (attempt " +
                                    std::to_string(attempt) + "): " + narrow(commandLine);
        if (attempt == bounds::kStartAttempts)
            throw std::runtime_error(failure);
        std::fprintf(stderr, "%s; trying again\n", failure.c_str());
        ::Sleep(bounds::kStartRetryMs);
    }
}

namespace {

// Reads until ReadFile fails, which it does once the last write handle is closed and the pipe is
// drained. The caller must have closed its own write end first, or this never returns.
std::string readAll(HANDLE pipe)
{
    std::string text;
    char buffer[512];
    DWORD read = 0;
    while (::ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) && read)
        text.append(buffer, read);
    return text;
}

}  // namespace

ScratchDir::ScratchDir(const std::wstring& hint)
{
    // Atomic: two threads of one test (two scripts run at once) each make
    // one, and the same number would have the second wipe the first's.
    static std::atomic<unsigned> counter = 0;
    // GetTempPathW returns the length without the terminating null, or the size it needs when the
    // buffer is too small; a result above MAX_PATH therefore means that nothing usable was
    // written. The path ends in a backslash, so the hint follows directly.
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH)
        throw std::runtime_error("GetTempPath failed");
    path_ = std::wstring(temp, length) + hint + L"-" + std::to_wstring(::GetCurrentProcessId()) +
            L"-" + std::to_wstring(++counter);
    // Process ids are reused: a folder left by an earlier run under the same name would make
    // CreateDirectoryW fail.
    removeTree(path_);
    if (!::CreateDirectoryW(path_.c_str(), nullptr))
        throw std::runtime_error("CreateDirectory failed: " + narrow(path_));
}

ScratchDir::~ScratchDir() { removeTree(path_); }

// The current folder belongs to the whole process, so tests running in other threads see the
// change too.
CurrentFolder::CurrentFolder(const std::wstring& folder)
{
    // Called with no buffer it returns the size with the terminating null, and with a large enough
    // one the length without it. For C:\ab that is 6, then 5, hence the length - 1 below.
    const DWORD length = ::GetCurrentDirectoryW(0, nullptr);
    previous_.resize(length);
    if (length == 0 || ::GetCurrentDirectoryW(length, previous_.data()) != length - 1)
        throw std::runtime_error("GetCurrentDirectory failed");
    // Drops the null, which would otherwise count as part of the string.
    previous_.resize(length - 1);
    if (!::SetCurrentDirectoryW(folder.c_str()))
        throw std::runtime_error("cannot make " + narrow(folder) + " the current folder");
}

// Windows does not remove a folder that is a process's current one, so this must run before a
// ScratchDir it points into is destroyed.
CurrentFolder::~CurrentFolder() { ::SetCurrentDirectoryW(previous_.c_str()); }

// Names only, not paths, files and folders alike. Sorted by character code, so that comparisons do
// not depend on the file system's order. A missing folder gives the same empty list as an empty
// one.
std::vector<std::wstring> entriesOf(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    const unique_hfind search(::FindFirstFileW((folder + L"\\*").c_str(), &found));
    if (search) {
        do {
            const std::wstring name = found.cFileName;
            if (name != L"." && name != L"..")
                names.push_back(name);
        } while (::FindNextFileW(search.get(), &found));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// For folders that hold files only: readFile cannot open a subfolder and throws.
std::map<std::wstring, std::vector<std::byte>> ScratchDir::contents() const
{
    std::map<std::wstring, std::vector<std::byte>> files;
    for (const std::wstring& name : entries())
        files[name] = readFile(*this / name);
    return files;
}

std::vector<std::byte> readFile(const std::wstring& path)
{
    // Shared with writers too: a file a program's output was redirected to
    // was seen, under Wine, still open elsewhere for a moment after the
    // program had ended (since silent runs make a hidden window), and what
    // the program wrote is there all the same.
    unique_hfile file(::CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        // Taken before narrow and the string building, which could change the last error.
        const DWORD error = ::GetLastError();
        throw std::runtime_error("cannot open " + narrow(path) + ": error " + std::to_string(error));
    }
    LARGE_INTEGER size;
    ::GetFileSizeEx(file.get(), &size);
    std::vector<std::byte> bytes(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    // An empty file has nothing to read; otherwise a read shorter than the size is a failure too,
    // so the caller never gets a tail of zeros.
    if (!bytes.empty() &&
        (!::ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
         read != bytes.size()))
        throw std::runtime_error("cannot read " + narrow(path));
    return bytes;
}

// Overwrites in place, and with no sharing: it throws while another process has the file open. An
// empty vector leaves an empty file.
void writeFile(const std::wstring& path, const std::vector<std::byte>& bytes)
{
    unique_hfile file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!file || (!bytes.empty() && (!::WriteFile(file.get(), bytes.data(),
                                                  static_cast<DWORD>(bytes.size()), &written,
                                                  nullptr) ||
                                     written != bytes.size())))
        throw std::runtime_error("cannot write " + narrow(path));
}

std::vector<std::byte> filler(size_t size, unsigned char value)
{
    return std::vector<std::byte>(size, std::byte{value});
}

// Copies the bytes out, so the result outlives the Payload.
std::vector<std::byte> payloadBytes(const wchar_t* name)
{
    const Payload payload = Payload::open(name);
    return {payload.bytes().begin(), payload.bytes().end()};
}

// Removes the parent key, not just the program's own key under it. A key that is not there counts
// as deleted, so this can be called before a test as well as after.
void deleteSettings()
{
    const LSTATUS status = ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\zorvak");
    if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND)
        ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\zorvak");
}

bool settingsKeyExists()
{
    unique_hkey key;
    return ::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\zorvak\\kestrune", 0, KEY_READ,
                           key.put()) == ERROR_SUCCESS;
}

// Type and size go to the registry unchecked, so a test can store what the program would not:
// another type, or a string without its terminating null. The key is created when missing.
void setRawGameFolderValue(DWORD type, const void* data, DWORD bytes)
{
    unique_hkey key;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\zorvak\\kestrune", 0, nullptr, 0,
                          KEY_ALL_ACCESS, nullptr, key.put(), nullptr) != ERROR_SUCCESS ||
        ::RegSetValueExW(key.get(), L"et_pos", 0, type, static_cast<const BYTE*>(data), bytes) !=
            ERROR_SUCCESS)
        throw std::runtime_error("cannot set et_pos");
}

// Gives nullopt when the value is missing, is not a REG_SZ or does not fit in the buffer.
std::optional<std::wstring> storedGameFolderValue()
{
    wchar_t data[1024] = {};
    // One character is held back, so the zeroed buffer stays terminated: 2046 of its 2048 bytes
    // are offered.
    DWORD bytes = sizeof data - sizeof(wchar_t);
    if (::RegGetValueW(HKEY_CURRENT_USER, L"Software\\zorvak\\kestrune", L"et_pos", RRF_RT_REG_SZ,
                       nullptr, data, &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(data);
}

// Writes to HKEY_LOCAL_MACHINE, so the tests need the rights for that. The view picks the 32-bit
// or 64-bit side of the registry and is kept for later use.
GameInstallerKey::GameInstallerKey(const std::wstring& installPath, REGSAM view) : view_(view)
{
    remove(view);
    unique_hkey key;
    // Registry sizes are in bytes and include the null: C:\ET has 5 characters, so 12 bytes.
    const DWORD bytes = static_cast<DWORD>((installPath.size() + 1) * sizeof(wchar_t));
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Activision\\Wolfenstein - Enemy Territory",
                          0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, key.put(),
                          nullptr) != ERROR_SUCCESS ||
        ::RegSetValueExW(key.get(), L"InstallPath", 0, REG_SZ,
                         reinterpret_cast<const BYTE*>(installPath.c_str()), bytes) != ERROR_SUCCESS)
        throw std::runtime_error("cannot write the game's installer key");
}

// RegDeleteTreeW takes no view, so SOFTWARE is opened in the wanted one and the deletion follows
// that handle. Keys already missing are no error, which lets the constructor call this first.
void GameInstallerKey::remove(REGSAM view)
{
    unique_hkey software;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE", 0, KEY_ALL_ACCESS | view, software.put()) ==
        ERROR_SUCCESS)
        ::RegDeleteTreeW(software.get(), L"Activision");
    ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Activision", view, 0);
}

std::wstring programFilesFolder(bool x86)
{
    wchar_t folder[MAX_PATH];
    // S_FALSE, though a success code, means that the folder does not exist, so only S_OK will do.
    if (::SHGetFolderPathW(nullptr, x86 ? CSIDL_PROGRAM_FILESX86 : CSIDL_PROGRAM_FILES, nullptr,
                           SHGFP_TYPE_CURRENT, folder) != S_OK)
        throw std::runtime_error("no Program Files folder");
    return folder;
}

GameInProgramFiles::GameInProgramFiles(bool x86)
    : path_(programFilesFolder(x86) + L"\\Wolfenstein - Enemy Territory")
{
    // Whatever stands at this path is deleted, here and again in the destructor.
    removeTree(path_);
    if (!::CreateDirectoryW(path_.c_str(), nullptr))
        throw std::runtime_error("cannot create " + narrow(path_));
    // A hundred filler bytes: the file is there to be found, not to be run.
    writeFile(path_ + L"\\ET.exe", filler(100, 0xE7));
}

GameInProgramFiles::~GameInProgramFiles() { removeTree(path_); }

// The folder of the test executable, without a trailing backslash; the helper programs are looked
// for there.
std::wstring moduleDir()
{
    std::wstring path(32768, L'\0');
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length);
    return path.substr(0, path.find_last_of(L'\\'));
}

// The result holds standard output and standard error together, in the order they arrived.
RunResult runAndCapture(const std::wstring& commandLine)
{
    Pipe output = makePipe(false);
    unique_handle process = startProcess(commandLine, nullptr, output.write.get());
    // Our copy of the write end must go, or readAll would wait for it for ever.
    output.write.reset();
    // Read before waiting for the exit: a child that fills the pipe blocks until someone reads,
    // and so would never end.
    std::string text = readAll(output.read.get());
    if (::WaitForSingleObject(process.get(), bounds::kStepMs) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.get(), 1);
        throw std::runtime_error("timed out: " + narrow(commandLine));
    }
    DWORD code = 0;
    ::GetExitCodeProcess(process.get(), &code);
    return {code, text};
}

namespace {

// Wine's conversions between its paths and the host's, which its kernel32
// exports; what they return comes from the process heap.
template <typename Function>
Function wineExport(const char* name)
{
    // The caller must name the exact signature, CDECL included, as nothing checks it against the
    // export.
    const FARPROC found = ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), name);
    if (!found)
        throw std::runtime_error(std::string("not under Wine: no ") + name);
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

// unixPathOf, for a command line of wide characters.
std::wstring hostPathOf(const std::wstring& path)
{
    const std::string converted = unixPathOf(path);
    wchar_t wide[MAX_PATH * 4];
    // With -1 as the length the terminating null is converted too, so the buffer can be returned
    // as a string. Zero covers both bad input and a buffer too small.
    if (::MultiByteToWideChar(CP_UTF8, 0, converted.c_str(), -1, wide, MAX_PATH * 4) == 0)
        throw std::runtime_error("host path too long for " + narrow(path));
    return wide;
}

// Starts a host program. Under Wine its process can be neither waited for
// nor asked how it ended: the caller looks for what it did.
void startOnHost(const char* program, const std::wstring& arguments)
{
    wchar_t* const windowsPath =
        wineExport<wchar_t*(CDECL*)(const char*)>("wine_get_dos_file_name")(program);
    if (!windowsPath)
        throw std::runtime_error(std::string("no Windows path for ") + program);
    // Copied before the heap block is freed, and not const because CreateProcessW may write to it.
    std::wstring commandLine = L"\"" + std::wstring(windowsPath) + L"\" " + arguments;
    ::HeapFree(::GetProcessHeap(), 0, windowsPath);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // Inherits no handles, so a host program cannot hold a test's pipe open.
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                          nullptr, nullptr, &startup, &info))
        throw std::runtime_error("cannot start " + narrow(commandLine));
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
}

// Waits until path is a folder (present) or is none (not present).
bool awaitFolder(const std::wstring& path, bool present)
{
    // A plain file counts as no folder, just as a missing path does.
    return eventually([&] {
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        return (attributes != INVALID_FILE_ATTRIBUTES &&
                (attributes & FILE_ATTRIBUTE_DIRECTORY)) == present;
    });
}

// The root must come with its backslash, as in X:\.
bool hasDrive(const std::wstring& root)
{
    return ::GetDriveTypeW(root.c_str()) != DRIVE_NO_ROOT_DIR;
}

}  // namespace

HostLink::HostLink(const std::wstring& link, const std::wstring& target) : link_(link)
{
    // The link does not exist yet, so only its folder is converted and the name is added by hand:
    // C:\a\b becomes the host path of C:\a, then "/b". The link must contain a backslash.
    const size_t slash = link.rfind(L'\\');
    startOnHost("/bin/ln", L"-s \"" + hostPathOf(target) + L"\" \"" +
                               hostPathOf(link.substr(0, slash)) + L"/" + link.substr(slash + 1) +
                               L"\"");
    if (!awaitFolder(link, true))
        throw std::runtime_error("ln -s did not make " + narrow(link));
}

HostLink::~HostLink()
{
    // Removes the link and not its target. The wait matters because removeTree sees such a link as
    // an ordinary folder and would go on into the target's files.
    startOnHost("/bin/rm", L"\"" + hostPathOf(link_) + L"\"");
    awaitFolder(link_, false);
}

WineDrive::WineDrive(wchar_t letter, const std::wstring& folder) : root_{letter, L':', L'\\'}
{
    // Without this check, ln -sfn would replace a drive the prefix already has, and the destructor
    // would then remove it.
    if (hasDrive(root_))
        throw std::runtime_error("this prefix has a " + narrow(root_) + " drive already");
    // Wine gives C:'s host path through its link, ".../dosdevices/c:/".
    const std::wstring drives = hostPathOf(L"C:\\");
    // Keeps everything up to the slash before "c:" and adds the new name: for X,
    // ".../dosdevices/x:". The links are in lower case, whatever the letter was given as.
    link_ = drives.substr(0, drives.rfind(L"/c:") + 1) + wchar_t(std::towlower(letter)) + L":";
    // With -n an existing link to a folder is itself replaced; without it the new link would be
    // made inside that folder.
    startOnHost("/bin/ln", L"-sfn \"" + hostPathOf(folder) + L"\" \"" + link_ + L"\"");
    if (!eventually([&] { return hasDrive(root_); })) {
        // A constructor that throws gets no destructor call, so the link is removed here.
        startOnHost("/bin/rm", L"-f \"" + link_ + L"\"");
        throw std::runtime_error("ln -s did not make the drive " + narrow(root_));
    }
}

WineDrive::~WineDrive()
{
    startOnHost("/bin/rm", L"-f \"" + link_ + L"\"");
    eventually([&] { return !hasDrive(root_); });
}

FileHolder::FileHolder(const std::wstring& path, bool reading)
{
    Pipe input = makePipe(true);
    Pipe output = makePipe(false);
    process_ = startProcess(L"\"" + moduleDir() + L"\\file_holder.exe\" \"" + path + L"\"" +
                                (reading ? L" reading" : L""),
                            input.read.get(), output.write.get());
    // Kept open for the object's lifetime: its closing is what the holder waits for.
    input_ = std::move(input.write);
    // With our copy gone, a holder that dies without a word ends the read below instead of leaving
    // it waiting.
    output.write.reset();
    // The holder prints "ready" once it has the file, then nothing until it
    // exits, so this read returns within its own bound (kHeldFileMs).
    char buffer[64] = {};
    DWORD read = 0;
    ::ReadFile(output.read.get(), buffer, sizeof buffer - 1, &read, nullptr);
    // Tests for a start with "ready", since a line end follows it; anything else the holder
    // printed goes into the message.
    if (std::string(buffer).rfind("ready", 0) != 0)
        throw std::runtime_error("file_holder failed: " + std::string(buffer));
}

FileHolder::~FileHolder()
{
    input_.reset();  // the holder's cue to close the file and exit
    if (::WaitForSingleObject(process_.get(), bounds::kStepMs) != WAIT_OBJECT_0)
        ::TerminateProcess(process_.get(), 1);
}

// Asks by path without opening the file for reading, so it also works while another process holds
// the file unshared.
FILETIME lastWriteTime(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        throw std::runtime_error("no attributes for " + narrow(path));
    return data.ftLastWriteTime;
}

bool operator==(const FILETIME& a, const FILETIME& b)
{
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// The caller owns the returned process handle and must end or await the process itself. Pass
// inheritHandles when startup carries standard handles, or the child cannot use them.
StartedProgram startAsPlayer(const std::wstring& exe, std::wstring commandLine, bool limited,
                             STARTUPINFOW& startup, bool inheritHandles)
{
    PROCESS_INFORMATION info{};
    BOOL started = FALSE;
    if (limited) {
        unique_handle token;
        TOKEN_LINKED_TOKEN linked{};
        DWORD size = 0;
        // The linked token is the limited one only when the tests run elevated under UAC; with no
        // linked token the query fails and this throws.
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put()) ||
            !::GetTokenInformation(token.get(), TokenLinkedToken, &linked, sizeof linked, &size))
            throw std::runtime_error("no limited token to start the program with");
        const unique_handle limitedToken(linked.LinkedToken);
        started = ::CreateProcessAsUserW(limitedToken.get(), exe.c_str(), commandLine.data(), nullptr,
                                         nullptr, inheritHandles, 0, nullptr, nullptr, &startup,
                                         &info);
    } else {
        started = ::CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, inheritHandles,
                                   0, nullptr, nullptr, &startup, &info);
    }
    if (!started)
        throw std::runtime_error("cannot start the program, error " +
                                 std::to_string(::GetLastError()));
    ::CloseHandle(info.hThread);
    return {unique_handle(info.hProcess), info.dwProcessId, info.dwThreadId};
}

// A real executable, unlike filler, so that a copy of it can be started.
std::vector<std::byte> programBytes()
{
    return readFile(moduleDir() + L"\\print_args.exe");
}

// Suspended, the program never runs its first instruction and so cannot exit: its file stays in
// use as a running image for as long as the object lives.
RunningImage::RunningImage(const std::wstring& path)
    : process_(startProcess(L"\"" + path + L"\"", nullptr, nullptr, CREATE_SUSPENDED))
{
}

RunningImage::~RunningImage()
{
    ::TerminateProcess(process_.get(), 1);
    ::WaitForSingleObject(process_.get(), bounds::kStepMs);
}

std::string unixPathOf(const std::wstring& path)
{
    char* const unix =
        wineExport<char*(CDECL*)(const wchar_t*)>("wine_get_unix_file_name")(path.c_str());
    if (!unix)
        throw std::runtime_error("no Linux path for " + narrow(path));
    std::string result = unix;
    ::HeapFree(::GetProcessHeap(), 0, unix);
    return result;
}

// Returns when the command has finished, whether it succeeded or not. The command stands inside
// double quotes, so it must contain none. The counter is not atomic: one thread at a time.
void runShell(const std::string& command)
{
    static unsigned counter = 0;
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH)
        throw std::runtime_error("GetTempPath failed");
    const std::wstring marker = std::wstring(temp, length) + L"kestrune-shell-" +
                                std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                std::to_wstring(++counter) + L".done";
    // The parentheses run the command in a subshell, so an exit in it does not skip the touch; the
    // semicolon has the marker made after a failure as well.
    const std::string script = "(" + command + "); touch '" + unixPathOf(marker) + "'";

    std::wstring line = L"/bin/sh -c \"";
    // Through unsigned char, so that a byte above 0x7F is not sign-extended: 0xC3 becomes 0x00C3,
    // not 0xFFC3.
    for (const char c : script)
        line += static_cast<wchar_t>(static_cast<unsigned char>(c));
    line += L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(L"Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                          nullptr, nullptr, &startup, &info))
        throw std::runtime_error("cannot run /bin/sh");
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    // The marker is deleted before the result is looked at, so it goes after a late finish seen
    // here as after a normal one.
    const bool done = eventually(
        [&] { return ::GetFileAttributesW(marker.c_str()) != INVALID_FILE_ATTRIBUTES; });
    ::DeleteFileW(marker.c_str());
    if (!done)
        throw std::runtime_error("the shell command did not finish: " + command);
}

// Whether chattr took is marked beside the folder, not in it: a file made in
// it could not be removed.
AppendOnlyFolder::AppendOnlyFolder(const std::wstring& folder)
    : folder_(folder), unixPath_(unixPathOf(folder))
{
    // chattr +a needs privileges and a file system that supports it. Where it is refused, && skips
    // the touch and keepsFiles returns false, which a test must ask before relying on the folder.
    runShell("chattr +a '" + unixPath_ + "' 2>/dev/null && touch '" + unixPath_ + ".append-only'");
}

AppendOnlyFolder::~AppendOnlyFolder()
{
    // Until the attribute is off nothing in the folder can be deleted, so this object must be
    // destroyed before the ScratchDir that holds the folder.
    runShell("chattr -a '" + unixPath_ + "' 2>/dev/null");
    ::DeleteFileW((folder_ + L".append-only").c_str());
}

bool AppendOnlyFolder::keepsFiles() const
{
    return ::GetFileAttributesW((folder_ + L".append-only").c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The first call measures, the second fills. The length is passed explicitly, so no null is added:
// a single é gives 2 bytes, and an empty text an empty string.
std::string narrow(const std::wstring& text)
{
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string result(size, '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                          size, nullptr, nullptr);
    return result;
}

// Uses the program's own replacement steps: prepare must come before replace. Unlike
// writeFileKeepingUnknown it passes no recreatable list and does not call commit.
void writeFileAtomically(std::span<const std::byte> bytes, const std::wstring& path)
{
    removeLeftoverTemporaries(fullPathOf(path));
    FileReplacement replacement(bytes, path, std::nullopt);
    replacement.prepare();
    replacement.replace();
}

// The returned path or text is whatever commit gives, so it is known only after replace has gone
// through.
std::wstring writeFileKeepingUnknown(std::span<const std::byte> bytes, const std::wstring& path,
                                     std::span<const std::span<const std::byte>> recreatable)
{
    FileReplacement replacement(bytes, path, recreatable);
    replacement.prepare();
    replacement.replace();
    return replacement.commit();
}

// False means that no game folder was had and the installation was not tried. A failure of the
// installation itself comes out as its exception, not as false.
bool firstStartThenInstall(bool isVersionA, Prompts& prompts)
{
    if (!haveGameFolder(prompts))
        return false;
    installVersion(isVersionA, GameFolder, prompts);
    return true;
}

}  // namespace kestrune::test
