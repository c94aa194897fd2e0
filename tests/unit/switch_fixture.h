// What the tests of a switch share, whichever room each pins: a scratch game
// folder made GameFolder, for what the folder holds (FolderStateTest), for an
// installation (InstallTest) and for files another program has (InUseTest),
// a drive that fills up (FullDiskTest), and the helpers that take a switch
// in hand in more than one room's tests.
// GoogleTest wants one fixture class per suite: they live here, once, and
// not in an unnamed namespace.
#pragma once

#include "command_line/command_line.h"
#include "command_line/run_command_line.h"
#include "folder/game_folder.h"
#include "support.h"
#include "switch/folder_lock.h"
#include "switch/install.h"
#include "switch/switch_waits.h"
#include "unique.h"
#include "unit/fake_boxes.h"
#include "unit/fake_prompts.h"
#include "versions/installed_version.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrune::test {

using Files = std::map<std::wstring, std::vector<std::byte>>;

// An InstalledVersion as a failed check shows it.
inline const char* nameOf(InstalledVersion version)
{
    switch (version) {
    case InstalledVersion::A:
        return "A";
    case InstalledVersion::B:
        return "B";
    default:
        return "None";
    }
}

// An empty scratch game folder made GameFolder; fill() puts files in it.
class FolderStateTest : public ::testing::Test {
protected:
    ScratchDir game{L"kestrune-game"};
    FakePrompts prompts;

    void SetUp() override { GameFolder = game.path(); }
    void TearDown() override
    {
        deleteSettings();
        GameFolder.clear();
    }
    void fill(const Files& files)
    {
        for (const auto& [name, bytes] : files)
            writeFile(game / name, bytes);
    }
};

// A scratch game folder for a switch, the prompts it is given, and a client
// and a server the program does not carry; startWith() empties the folder
// and puts a pair in it.
class ScratchGameTest : public ::testing::Test {
protected:
    explicit ScratchGameTest(const wchar_t* folder) : game(folder) {}

    ScratchDir game;
    FakePrompts prompts;
    const std::vector<std::byte> oldClient = filler(10000, 0xC1);
    const std::vector<std::byte> oldServer = filler(20000, 0x5E);

    void startWith(const std::optional<std::vector<std::byte>>& client,
                   const std::vector<std::byte>& server)
    {
        for (const std::wstring& name : game.entries())
            ASSERT_TRUE(::DeleteFileW((game / name).c_str()));
        if (client)
            writeFile(game / L"ET.exe", *client);
        writeFile(game / L"ETDED.exe", server);
    }
};

// A scratch game folder made GameFolder, holding a client and a server the
// program does not carry; the settings key removed before and after.
class InstallTest : public ScratchGameTest {
protected:
    InstallTest() : ScratchGameTest(L"kestrune-game") {}

    void SetUp() override
    {
        deleteSettings();
        GameFolder = game.path();
        writeFile(game / L"ET.exe", oldClient);
        writeFile(game / L"ETDED.exe", oldServer);
    }
    void TearDown() override
    {
        deleteSettings();
        GameFolder.clear();
    }
};

// Installing that version into GameFolder: the failure, if any, and its kind.
inline Failure failureOfInstalling(bool isVersionA, FakePrompts& prompts)
{
    return failureAndKindOf([&] { installVersion(isVersionA, GameFolder, prompts); });
}

// A handle on the file that shares reading and writing but not deletion, as
// a scanner or a sync agent opens a new executable.
inline unique_hfile holdOpen(const std::wstring& path)
{
    return unique_hfile(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
}

// A scratch game folder made GameFolder, its pair set by startWith(); the
// seams a test shortens or hooks are put back at the end.
class InUseTest : public ScratchGameTest {
protected:
    InUseTest() : ScratchGameTest(L"kestrune-in-use") {}

    void SetUp() override { GameFolder = game.path(); }
    void TearDown() override
    {
        GameFolder.clear();
        seams::betweenRenames = [] {};
        seams::folderLockWaitMs = kOtherSwitchWaitMs;
    }
    Failure install(bool isVersionA)
    {
        return failureAndKindOf([&] { installVersion(isVersionA, GameFolder, prompts); });
    }
    // "kestrune.exe /B <game>", told through boxes: the exit code.
    DWORD installBFromTheCommandLine(FakeBoxes& boxes)
    {
        CommandLine command;
        command.mode = CommandLine::Mode::Install;
        command.isVersionA = false;
        command.folder = game.path();
        return runCommandLine(command, boxes, prompts);
    }
    void expectVersionB()
    {
        EXPECT_EQ(readFile(game / L"ET.exe"), payloadBytes(L"ET_B"));
        EXPECT_EQ(readFile(game / L"ETDED.exe"), payloadBytes(L"ETDED_B"));
    }
};

// The small drive that fills up: scripts/test.sh mounts a 1 MiB tmpfs as a
// Wine drive when it runs as root, and names it in KESTRUNE_FULL_DISK_DIR;
// without it the test is skipped. target is a client on that drive.
class FullDiskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (folder.empty())
            GTEST_SKIP() << "KESTRUNE_FULL_DISK_DIR is not set (needs root to mount a small tmpfs)";
    }

    const std::wstring folder = fullDisk();
    const std::wstring target = folder + L"\\ET.exe";

private:
    static std::wstring fullDisk()
    {
        const char* drive = std::getenv("KESTRUNE_FULL_DISK_DIR");
        return drive ? std::wstring(drive, drive + std::strlen(drive)) : std::wstring();
    }
};

// The same drive, for keeping the file a switch replaces.
class FullDiskBackupTest : public FullDiskTest {};

// Hears what a switch waits for, on the switch's thread, as the window does.
class Listener final : public SwitchWaits::Watcher {
public:
    Listener() : waits(this) {}
    void awaitedChanged() override { heard.push_back(waits.awaited()); }

    SwitchWaits waits;
    std::vector<Awaited> heard;
};

// Whether the rename's information names that file of the game folder, as
// a switch names it (from the folder's long-path form) or as a test of one
// of its rooms gives it (the folder as it is).
inline bool renameOnto(LPVOID info, const wchar_t* name)
{
    const auto* rename = static_cast<const FILE_RENAME_INFO*>(info);
    const std::wstring renamedTo(rename->FileName, rename->FileNameLength / sizeof(wchar_t));
    const std::wstring file = GameFolder + L"\\" + name;
    return renamedTo == L"\\\\?\\" + file || renamedTo == file;
}

// A share's redirector that carries out the rename onto the file `onto` of
// the game folder numbered `at` (1 the switch's, 2 the put-back's) and loses
// its answer, ERROR_NETNAME_DELETED after the reconnect: the renamed file's
// handle keeps its old name (the client's record), and the old name still
// answers attribute looks as from the client's cache, played by a folder
// left under it, which GetFileAttributesW answers and no open of a file does.
// met: whether that rename came; the folder goes with the seams.
class StaleRename {
public:
    StaleRename(const wchar_t* onto, int at)
    {
        onto_ = onto;
        at_ = at;
        tried_ = 0;
        renamed_ = INVALID_HANDLE_VALUE;
        oldName_.clear();
        seams::setFileInformation = rename;
        seams::getFileInformationEx = name;
    }
    StaleRename(const StaleRename&) = delete;
    StaleRename& operator=(const StaleRename&) = delete;
    ~StaleRename()
    {
        seams::setFileInformation = ::SetFileInformationByHandle;
        seams::getFileInformationEx = ::GetFileInformationByHandleEx;
        if (!oldName_.empty())
            ::RemoveDirectoryW(oldName_.c_str());
    }
    static bool met() { return !oldName_.empty(); }

private:
    static BOOL WINAPI rename(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info, DWORD size)
    {
        if (kind != FileRenameInfo || !renameOnto(info, onto_) || ++tried_ != at_)
            return ::SetFileInformationByHandle(file, kind, info, size);
        std::vector<std::byte> buffer(sizeof(FILE_NAME_INFO) + MAX_PATH * sizeof(wchar_t));
        auto* named = reinterpret_cast<FILE_NAME_INFO*>(buffer.data());
        if (!::GetFileInformationByHandleEx(file, FileNameInfo, named,
                                            static_cast<DWORD>(buffer.size())) ||
            !::SetFileInformationByHandle(file, kind, info, size))
            return FALSE;
        const std::wstring old(named->FileName, named->FileNameLength / sizeof(wchar_t));
        oldName_ = GameFolder + old.substr(old.find_last_of(L'\\'));
        renamed_ = file;
        ::CreateDirectoryW(oldName_.c_str(), nullptr);
        ::SetLastError(ERROR_NETNAME_DELETED);
        return FALSE;
    }
    static BOOL WINAPI name(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info, DWORD size)
    {
        if (file != renamed_ || kind != FileNameInfo)
            return ::GetFileInformationByHandleEx(file, kind, info, size);
        const std::wstring old = oldName_.substr(2);  // from the volume's root, as Windows gives it
        const DWORD bytes = static_cast<DWORD>(old.size() * sizeof(wchar_t));
        auto* named = static_cast<FILE_NAME_INFO*>(info);
        named->FileNameLength = bytes;
        std::memcpy(named->FileName, old.data(), bytes);
        return TRUE;
    }
    static inline const wchar_t* onto_ = nullptr;
    static inline int at_ = 0;
    static inline int tried_ = 0;
    static inline HANDLE renamed_ = INVALID_HANDLE_VALUE;
    static inline std::wstring oldName_;
};

// Another program takes the server, and the new client too when
// takesClientToo, between the two renames (seams::betweenRenames); what it
// met opening the server's new file is in newServerOpened, the pauses made
// until then in pausesBeforeServer. The test closes what was taken.
inline HANDLE takenServer = INVALID_HANDLE_VALUE;
inline HANDLE takenClient = INVALID_HANDLE_VALUE;
inline bool takesClientToo = false;
inline int pausesBeforeServer = 0;
inline std::string newServerOpened;  // what another program met opening it
inline void takeBetweenRenames()
{
    pausesBeforeServer = CountedPauses::count;
    newServerOpened = "no new server file";
    for (const std::wstring& name : entriesOf(GameFolder)) {
        if (name.rfind(L"ETDED.exe.kestrune-", 0) != 0)
            continue;
        try {
            const FileHolder scanner(GameFolder + L"\\" + name, true);
            newServerOpened = "opened";
        } catch (const std::runtime_error& refused) {
            newServerOpened = refused.what();
        }
    }
    takenServer = ::CreateFileW((GameFolder + L"\\ETDED.exe").c_str(), GENERIC_READ, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (takesClientToo)
        takenClient = ::CreateFileW((GameFolder + L"\\ET.exe").c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
}

}  // namespace kestrune::test
