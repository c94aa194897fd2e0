// Helpers shared by the tests: scratch folders, files, the settings key and
// child processes, all real (under Wine in a throw-away prefix).
#pragma once

#include "error.h"
#include "files/file_identity.h"
#include "prompts.h"
#include "switch/refused_file.h"
#include "switch/temporary_file.h"
#include "unique.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrune::test {

// Whether the condition becomes true, looked at until it does or the bound
// of a step (wait_bounds.h) has passed: what another program does is only
// seen from here once done.
bool eventually(const std::function<bool()>& condition);

// The names of the entries of a folder, sorted ("." and ".." left out).
std::vector<std::wstring> entriesOf(const std::wstring& folder);

// A fresh folder under %TEMP%, removed with everything in it at the end.
class ScratchDir {
public:
    explicit ScratchDir(const std::wstring& hint = L"kestrune-test");
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ~ScratchDir();
    const std::wstring& path() const { return path_; }
    std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }
    // The names of the entries in the folder, sorted.
    std::vector<std::wstring> entries() const { return entriesOf(path_); }
    // Every file of the folder with its bytes.
    std::map<std::wstring, std::vector<std::byte>> contents() const;

private:
    std::wstring path_;
};

// The test process's current folder made `folder` for the object's life, and
// put back at the end: a child started without a folder of its own runs in
// it too. Made after the folder it names, so that it ends first.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::wstring& folder);
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;
    ~CurrentFolder();

private:
    std::wstring previous_;
};

std::vector<std::byte> readFile(const std::wstring& path);
void writeFile(const std::wstring& path, const std::vector<std::byte>& bytes);
std::vector<std::byte> filler(size_t size, unsigned char value);

// When the file was last written: unchanged when it was not written again.
FILETIME lastWriteTime(const std::wstring& path);
bool operator==(const FILETIME& a, const FILETIME& b);

// The bytes of an embedded payload: the test programs carry them too.
std::vector<std::byte> payloadBytes(const wchar_t* name);

// The text of the failure an action raises, or "(no failure)".
template <typename Action>
std::wstring failureOf(Action action)
{
    try {
        action();
    } catch (const Error& error) {
        return error.message();
    }
    return L"(no failure)";
}

// The same, and whether it came as a refusal that retrying as administrator
// could overcome (an AccessDenied).
// Also whether it said the file is in use (FileInUse) or half a switch is
// left (HalfSwitch).
struct Failure {
    std::wstring text = L"(no failure)";
    bool accessDenied = false;
    bool inUse = false;
    bool halfSwitch = false;
};
template <typename Action>
Failure failureAndKindOf(Action action)
{
    try {
        action();
    } catch (const AccessDenied& denied) {
        return {denied.message(), true};
    } catch (const FileInUse& inUse) {
        return {inUse.message(), false, true};
    } catch (const HalfSwitch& half) {
        return {half.message(), false, false, true};
    } catch (const Error& error) {
        return {error.message(), false};
    }
    return {};
}

// Removes HKCU\Software\zorvak, so each case starts as on a new machine.
void deleteSettings();
bool settingsKeyExists();
// Stores raw data under et_pos, as another program (or an older copy of this
// one) might have left it.
void setRawGameFolderValue(DWORD type, const void* data, DWORD bytes);
// The stored et_pos string, or nothing when there is no such value.
std::optional<std::wstring> storedGameFolderValue();

// What the game's installer records: InstallPath under
// HKLM\SOFTWARE\Activision\Wolfenstein - Enemy Territory, in one view of the
// registry (the 32-bit one, where its 32-bit installer writes it). The
// Activision key goes at the end, whatever it held.
class GameInstallerKey {
public:
    explicit GameInstallerKey(const std::wstring& installPath, REGSAM view = KEY_WOW64_32KEY);
    GameInstallerKey(const GameInstallerKey&) = delete;
    GameInstallerKey& operator=(const GameInstallerKey&) = delete;
    ~GameInstallerKey() { remove(view_); }
    // Leaves no such key in either view, as on a machine without the game.
    static void remove(REGSAM view);

private:
    REGSAM view_;
};

// A Program Files folder of this Windows, as the shell names it: the 32-bit
// one (x86) or the native one.
std::wstring programFilesFolder(bool x86);

// "Wolfenstein - Enemy Territory" made in a Program Files folder, with an
// ET.exe, as the game's installer leaves it; removed at the end.
class GameInProgramFiles {
public:
    explicit GameInProgramFiles(bool x86);
    GameInProgramFiles(const GameInProgramFiles&) = delete;
    GameInProgramFiles& operator=(const GameInProgramFiles&) = delete;
    ~GameInProgramFiles();
    const std::wstring& path() const { return path_; }

private:
    std::wstring path_;
};

// A symbolic link made on the host beside Wine, as "ln -s target link": to
// Windows programs a plain folder that leads to target, which the system
// resolves as it resolves a junction or a symbolic link on Windows
// (GetFinalPathNameByHandleW names target). The link alone is removed at
// the end. Throws when it cannot be made.
class HostLink {
public:
    HostLink(const std::wstring& link, const std::wstring& target);
    HostLink(const HostLink&) = delete;
    HostLink& operator=(const HostLink&) = delete;
    ~HostLink();
    const std::wstring& path() const { return link_; }

private:
    std::wstring link_;
};

// A drive letter of the prefix made on a folder, as Wine's drives are: a
// link named after the letter in the prefix's dosdevices folder, beside c:.
// Made on the folder of another drive's root, it is a second letter for that
// drive: where that drive's letter comes first in the alphabet, Wine names
// the files reached through the new one by it in their final path, as
// Windows names those reached through a subst letter by the real volume's.
// Throws when the letter is taken or cannot be made; removed at the end.
class WineDrive {
public:
    WineDrive(wchar_t letter, const std::wstring& folder);
    WineDrive(const WineDrive&) = delete;
    WineDrive& operator=(const WineDrive&) = delete;
    ~WineDrive();
    // "S:\", for the letter S.
    const std::wstring& root() const { return root_; }

private:
    std::wstring root_;
    std::wstring link_;  // on the host
};

// The folder of the running test executable (helpers are built beside it).
std::wstring moduleDir();

struct Pipe {
    unique_handle read;
    unique_handle write;
};
// A pipe of which the child inherits one end: the reading one when it reads.
Pipe makePipe(bool childReads);
// Starts a console helper with these standard handles (output also as its
// error output); a failure to start is retried a few times.
unique_handle startProcess(const std::wstring& commandLine, HANDLE input, HANDLE output,
                           DWORD extraFlags = 0);

struct RunResult {
    DWORD exitCode;
    std::string output;
};
// Runs a command line and captures its standard output; bounded (kStepMs).
RunResult runAndCapture(const std::wstring& commandLine);

// Another process holding a file open with no sharing, like a running game,
// or, reading, open for reading and sharing everything, as a virus scanner
// looks at a new file. Throws when it cannot open the file ("file_holder
// failed: error N").
class FileHolder {
public:
    explicit FileHolder(const std::wstring& path, bool reading = false);
    FileHolder(const FileHolder&) = delete;
    FileHolder& operator=(const FileHolder&) = delete;
    ~FileHolder();

private:
    unique_handle process_;
    unique_handle input_;
};

struct StartedProgram {
    unique_handle process;
    DWORD processId;
    DWORD threadId;
};
// Starts exe with this command line (its name included) as the player would:
// with the administrator's token (Wine's own) or, limited, with its linked
// token, as programs run under UAC. Throws when it cannot.
StartedProgram startAsPlayer(const std::wstring& exe, std::wstring commandLine, bool limited,
                             STARTUPINFOW& startup, bool inheritHandles);

// A small program's bytes: written as ET.exe or ETDED.exe, it can be started.
std::vector<std::byte> programBytes();

// The program at path started and left suspended: Windows holds its image as
// it holds a running game's or server's executable (the file is mapped, not
// open), whatever the program would do once it ran.
class RunningImage {
public:
    explicit RunningImage(const std::wstring& path);
    RunningImage(const RunningImage&) = delete;
    RunningImage& operator=(const RunningImage&) = delete;
    ~RunningImage();  // ends it

private:
    unique_handle process_;
};

// Counts the pauses between tries; sleeps through them only when told, so
// that a hold that never ends costs no time.
class CountedPauses {
public:
    explicit CountedPauses(bool sleep = false) : previous_(seams::waitBeforeRetry)
    {
        count = 0;
        total = 0;
        sleeping = sleep;
        seams::waitBeforeRetry = [](DWORD milliseconds) {
            ++count;
            total += milliseconds;
            if (sleeping)
                ::Sleep(milliseconds);
        };
    }
    CountedPauses(const CountedPauses&) = delete;
    CountedPauses& operator=(const CountedPauses&) = delete;
    ~CountedPauses() { seams::waitBeforeRetry = previous_; }

    static inline int count = 0;
    static inline DWORD total = 0;
    static inline bool sleeping = false;

private:
    seams::WaitBeforeRetryFunction previous_;
};

// Every file's index as a volume that gives no identities reports it: 0,
// or one index for every file; or as many FUSE layers and redirectors that
// make up an index per path report it, one of each name's own, so that two
// hard links of one file are two files. The real GetFileInformationByHandle
// again at the end.
class FakeFileIndexes {
public:
    explicit FakeFileIndexes(DWORD index)
    {
        fakeIndex = index;
        seams::getFileInformation = withFakeIndex;
    }
    struct PerName {};
    explicit FakeFileIndexes(PerName) { seams::getFileInformation = withIndexPerName; }
    FakeFileIndexes(const FakeFileIndexes&) = delete;
    FakeFileIndexes& operator=(const FakeFileIndexes&) = delete;
    ~FakeFileIndexes() { seams::getFileInformation = ::GetFileInformationByHandle; }

private:
    static BOOL WINAPI withFakeIndex(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info)
    {
        if (!::GetFileInformationByHandle(file, info))
            return FALSE;
        info->nFileIndexHigh = 0;
        info->nFileIndexLow = fakeIndex;
        return TRUE;
    }
    static BOOL WINAPI withIndexPerName(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info)
    {
        // A FILE_NAME_INFO, aligned, with room for a long path: the name the
        // handle was opened by.
        std::vector<DWORD> buffer(4096);
        auto* name = reinterpret_cast<FILE_NAME_INFO*>(buffer.data());
        if (!::GetFileInformationByHandle(file, info) ||
            !::GetFileInformationByHandleEx(file, FileNameInfo, name,
                                            static_cast<DWORD>(buffer.size() * sizeof(DWORD))))
            return FALSE;
        info->nFileIndexHigh = 1;  // never the unknown index 0
        info->nFileIndexLow = static_cast<DWORD>(std::hash<std::wstring_view>{}(
            std::wstring_view(name->FileName, name->FileNameLength / sizeof(wchar_t))));
        return TRUE;
    }
    static inline DWORD fakeIndex = 0;
};

// Files whose name ends so read as reparse points (a Windows symbolic link),
// which Wine cannot make: their attributes, asked through the handle, say so.
// Over whatever the seam gave before (FakeFileIndexes), put back at the end.
class FakeReparsePoints {
public:
    explicit FakeReparsePoints(const std::wstring& nameEnd)
    {
        nameEnd_ = nameEnd;
        previous_ = std::exchange(seams::getFileInformation, withReparsePoints);
    }
    FakeReparsePoints(const FakeReparsePoints&) = delete;
    FakeReparsePoints& operator=(const FakeReparsePoints&) = delete;
    ~FakeReparsePoints() { seams::getFileInformation = previous_; }

private:
    static BOOL WINAPI withReparsePoints(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info)
    {
        std::vector<DWORD> buffer(4096);
        auto* name = reinterpret_cast<FILE_NAME_INFO*>(buffer.data());
        if (!previous_(file, info) ||
            !::GetFileInformationByHandleEx(file, FileNameInfo, name,
                                            static_cast<DWORD>(buffer.size() * sizeof(DWORD))))
            return FALSE;
        if (std::wstring_view(name->FileName, name->FileNameLength / sizeof(wchar_t))
                .ends_with(nameEnd_))
            info->dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        return TRUE;
    }
    static inline std::wstring nameEnd_;
    static inline seams::GetFileInformationFunction previous_ = ::GetFileInformationByHandle;
};

// A folder that lets files be made in it and not removed or renamed, as a
// list of rights that allows creating files and not deleting them does:
// under Wine, the Linux folder made append-only (chattr +a, root, on a file
// system that has it). Lifted again at the end.
class AppendOnlyFolder {
public:
    explicit AppendOnlyFolder(const std::wstring& folder);
    AppendOnlyFolder(const AppendOnlyFolder&) = delete;
    AppendOnlyFolder& operator=(const AppendOnlyFolder&) = delete;
    ~AppendOnlyFolder();
    // Whether the folder was made so: not without what kNeeds says.
    bool keepsFiles() const;
    static constexpr char kNeeds[] =
        "cannot make a folder append-only (needs root, and chattr on the build tree's file "
        "system: not tmpfs)";

private:
    std::wstring folder_;
    std::string unixPath_;
};

// The renames of the switch, each recorded by its target's file name; the
// one numbered failAt onto failName (1 for the first onto that name) is done
// and then reported as failed, as a network redirector that loses the
// answer does.
class RecordedRenames {
public:
    explicit RecordedRenames(const std::wstring& failName = {}, int failAt = 0)
    {
        renames.clear();
        failName_ = failName;
        failAt_ = failAt;
        seams::setFileInformation = recorded;
    }
    RecordedRenames(const RecordedRenames&) = delete;
    RecordedRenames& operator=(const RecordedRenames&) = delete;
    ~RecordedRenames() { seams::setFileInformation = ::SetFileInformationByHandle; }

    static inline std::vector<std::wstring> renames;
    // How many renames onto that file name were tried.
    static int onto(const std::wstring& name)
    {
        return static_cast<int>(std::count(renames.begin(), renames.end(), name));
    }

private:
    static BOOL WINAPI recorded(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info,
                                DWORD size)
    {
        if (kind != FileRenameInfo)
            return ::SetFileInformationByHandle(file, kind, info, size);
        const auto* rename = static_cast<const FILE_RENAME_INFO*>(info);
        const std::wstring target(rename->FileName, rename->FileNameLength / sizeof(wchar_t));
        const std::wstring name = target.substr(target.find_last_of(L'\\') + 1);
        renames.push_back(name);
        if (!::SetFileInformationByHandle(file, kind, info, size))
            return FALSE;
        if (name == failName_ && onto(name) == failAt_) {
            ::SetLastError(ERROR_UNEXP_NET_ERR);
            return FALSE;
        }
        return TRUE;
    }
    static inline std::wstring failName_;
    static inline int failAt_ = 0;
};

std::string narrow(const std::wstring& text);

// Wine's own kernel32 export: the Linux path behind a Windows one.
std::string unixPathOf(const std::wstring& path);
// Runs a Linux shell command from inside Wine and waits, within the bound of
// a step, for it to end. Wine gives no handle to wait on for a Linux process,
// so the command leaves a marker file when it is done; callers check the
// effect.
void runShell(const std::string& command);

// What a version button does before any offer: the first start when no
// folder is known (the found game, else the configuration), then the switch
// into GameFolder. True when it installed.
bool firstStartThenInstall(bool isVersionA, Prompts& prompts);

// One file replaced through its temporary file, with no undo and no backup;
// temporary files that a killed run left for it are deleted first.
void writeFileAtomically(std::span<const std::byte> bytes, const std::wstring& path);
// The same for a file the player may have replaced by one of their own,
// kept first unless it is one of recreatable: the backup's file name, or "".
std::wstring writeFileKeepingUnknown(std::span<const std::byte> bytes, const std::wstring& path,
                                     std::span<const std::span<const std::byte>> recreatable);

}  // namespace kestrune::test
