// The temporary file a new file is written to before it takes its place:
// the leftovers of a killed run are removed (under this process's id too),
// never the new file; and a rename reported failed is told by the file's
// own handle, or, refused outright, taken not done, the new file going with
// its handle; after any other failure it is read from the names, counted as
// a change when they cannot tell, and nothing is deleted through the handle.
#include "error.h"
#include "exit_code.h"
#include "support.h"
#include "switch/install.h"
#include "switch/temporary_file.h"
#include "texts.h"
#include "unit/fake_boxes.h"
#include "unit/switch_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace kestrune::test {
namespace {

// Only the names this program makes, <target>.kestrune-<process>-<counter>.tmp
// in digits, are leftovers, and only as plain files: a player's file named
// like one, and a link under such a name (a reparse point, or a link made on
// the host, which Wine deletes through), are left alone, and so is what the
// link leads to.
TEST_F(FolderStateTest, LeftoverTemporaryFilesOfTheTargetAreRemoved)
{
    const std::string hostLink = unixPathOf(game / L"ET.exe.kestrune-32-0.tmp");
    runShell("ln -s mes-notes.txt '" + hostLink + "'");
    const Files others = {
        {L"ETDED.exe.kestrune-12-0.tmp", filler(10, 2)},  // another target's
        {L"ET.exe.tmp", filler(10, 3)},                    // not ours
        {L"ET.exe.kestrune-77-0.tmp", filler(10, 4)},      // still being written
        {L"ET.exe.kestrune-mes-notes.tmp", filler(10, 12)},
        {L"ET.exe.kestrune-12.tmp", filler(10, 13)},
        {L"ET.exe.kestrune--0.tmp", filler(10, 14)},
        {L"ET.exe.kestrune-12-0x.tmp", filler(10, 15)},
        {L"ET.exe.kestrune-1 2-0.tmp", filler(10, 16)},
        {L"ET.exe.kestrune-31-0.tmp", filler(10, 17)},  // a reparse point
        {L"mes-notes.txt", filler(10, 18)},
        {L"ET.exe.kestrune-32-0.tmp", filler(10, 18)},  // the host's link to it
    };
    fill(others);
    fill({{L"ET.exe.kestrune-4242-0.tmp", filler(10, 5)},
          {L"ET.exe.kestrune-4242-1.tmp", filler(10, 6)},
          {L"et.EXE.KESTRUNE-9-3.tmp", filler(10, 7)}});
    {
        FileHolder otherInstance(game / L"ET.exe.kestrune-77-0.tmp");
        const FakeReparsePoints link(L"\\ET.exe.kestrune-31-0.tmp");
        writeFileAtomically(payloadBytes(L"ET_A"), game / L"ET.exe");
    }
    Files expected = others;
    expected[L"ET.exe"] = payloadBytes(L"ET_A");
    EXPECT_EQ(game.contents(), expected);
    runShell("rm -f '" + hostLink + "'");
}

// A killed run may have had this process's id: its files are leftovers too,
// while the file this run names the same way is the new one, and stays until
// it is renamed. Through the plain write of one file and through the
// installation, which looks for the leftovers of both files at once. A name
// that only begins like ours is someone else's file.
TEST_F(FolderStateTest, LeftoversUnderThisProcessIdAreRemovedButNotTheNewFile)
{
    const std::wstring pid = std::to_wstring(::GetCurrentProcessId());
    const auto patched = filler(4000, 0x5C);
    for (const bool installing : {false, true}) {
        SCOPED_TRACE(installing ? "installVersion" : "writeFileAtomically");
        for (const std::wstring& name : game.entries())
            ASSERT_TRUE(::DeleteFileW((game / name).c_str()));
        fill({{L"ET.exe", patched},
              {L"ET.exe.kestrune-" + pid + L"-0.tmp", filler(10, 8)},
              {L"ET.exe.kestrune-" + pid + L"-1.tmp", filler(10, 9)},
              {L"etded.exe.KESTRUNE-" + pid + L"-0.tmp", filler(10, 10)},
              {L"ET.exe.kestrune-" + pid + L"-0.txt", filler(10, 11)}});
        Files expected;
        if (installing) {
            installVersion(true, GameFolder, prompts);
            expected = {{L"ET.exe", payloadBytes(L"ET_A")},
                        {L"ET.exe.bak", patched},
                        {L"ETDED.exe", payloadBytes(L"ETDED_A")}};
        } else {
            writeFileAtomically(payloadBytes(L"ET_A"), game / L"ET.exe");
            // Another file's leftovers are not this write's business.
            expected = {{L"ET.exe", payloadBytes(L"ET_A")},
                        {L"etded.exe.KESTRUNE-" + pid + L"-0.tmp", filler(10, 10)}};
        }
        expected[L"ET.exe.kestrune-" + pid + L"-0.txt"] = filler(10, 11);
        EXPECT_EQ(game.contents(), expected);
    }
}

// The client's rename reported failed, with its file then kept open by a
// second handle that shares nothing (the target cannot be read): done, the
// handle tells it by its name; when the handle cannot tell either, the
// client counts as changed and the player hears of a mixed pair, with their
// own client named. Not done and refused outright (the name taken), the new
// file goes with its handle, even while the other one has it open, and the
// folder is as it was. Not done after another failure, the new file is not
// deleted through its handle, and, its bytes unreadable under its name
// while the other one has it, it is left there; the player's client, read
// back in place, lets its backup go.
HANDLE keptOpen = INVALID_HANDLE_VALUE;
// What the redirector does with the client's rename, and the error it reports.
struct RenameReported {
    bool done;
    DWORD error;
};
RenameReported clientRename{true, 0};
BOOL WINAPI keepTheClientsFileOpen(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info,
                                   DWORD size)
{
    if (kind != FileRenameInfo || keptOpen != INVALID_HANDLE_VALUE || !renameOnto(info, L"ET.exe"))
        return ::SetFileInformationByHandle(file, kind, info, size);
    ::DuplicateHandle(::GetCurrentProcess(), file, ::GetCurrentProcess(), &keptOpen, 0, FALSE,
                      DUPLICATE_SAME_ACCESS);
    if (clientRename.done && !::SetFileInformationByHandle(file, kind, info, size))
        return FALSE;
    ::SetLastError(clientRename.error);
    return FALSE;
}
BOOL WINAPI noFileName(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info, DWORD size)
{
    if (kind == FileNameInfo) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return ::GetFileInformationByHandleEx(file, kind, info, size);
}

TEST_F(InUseTest, ClientsRenameReportedFailedIsToldByItsHandle)
{
    struct Case {
        const char* what;
        std::vector<std::byte> client;
        RenameReported rename;
        bool handleTells;
        DWORD exitCode;
    };
    const std::vector<std::byte> clientA = payloadBytes(L"ET_A");
    const Case cases[] = {
        {"done, told by the handle", clientA, {true, ERROR_UNEXP_NET_ERR}, true,
         exit_code::kSuccess},
        {"done, an unknown client, told by the handle", oldClient, {true, ERROR_UNEXP_NET_ERR},
         true, exit_code::kSuccess},
        {"done or not, untold", clientA, {true, ERROR_UNEXP_NET_ERR}, false,
         exit_code::kHalfSwitch},
        {"done or not, an unknown client, untold", oldClient, {true, ERROR_UNEXP_NET_ERR}, false,
         exit_code::kHalfSwitch},
        {"not done, refused outright", oldClient, {false, ERROR_ALREADY_EXISTS}, true,
         exit_code::kFailure},
        {"not done, the outcome unknown", oldClient, {false, ERROR_WRITE_PROTECT}, true,
         exit_code::kFailure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startWith(c.client, payloadBytes(L"ETDED_A"));
        const Files before = game.contents();
        clientRename = c.rename;
        prompts.messages.clear();
        seams::setFileInformation = keepTheClientsFileOpen;
        if (!c.handleTells)
            seams::getFileInformationEx = noFileName;
        FakeBoxes boxes;
        const DWORD exitCode = installBFromTheCommandLine(boxes);
        seams::setFileInformation = ::SetFileInformationByHandle;
        seams::getFileInformationEx = ::GetFileInformationByHandleEx;
        ASSERT_NE(keptOpen, INVALID_HANDLE_VALUE) << "the client's rename was met";
        ::CloseHandle(std::exchange(keptOpen, INVALID_HANDLE_VALUE));

        EXPECT_EQ(exitCode, c.exitCode);
        const bool unknown = c.client == oldClient;
        Files after = {{L"ET.exe", payloadBytes(L"ET_B")}, {L"ETDED.exe", payloadBytes(L"ETDED_B")}};
        if (unknown)
            after[L"ET.exe.bak"] = oldClient;
        const std::wstring failure =
            texts::cannotCreateFile(game / L"ET.exe", systemErrorText(c.rename.error));
        if (!c.rename.done) {
            EXPECT_EQ(boxes.errors, std::vector<std::wstring>{failure});
            Files files = game.contents();
            if (c.rename.error == ERROR_WRITE_PROTECT) {
                const auto left = std::find_if(files.begin(), files.end(), [](const auto& file) {
                    return file.first.rfind(L"ET.exe.kestrune-", 0) == 0;
                });
                ASSERT_NE(left, files.end()) << "the new file left";
                EXPECT_EQ(left->second, payloadBytes(L"ET_B"));
                ASSERT_TRUE(::DeleteFileW((game / left->first).c_str()));
                files.erase(left);
            }
            EXPECT_EQ(files, before) << "nothing written, nothing else beside";
        } else if (c.handleTells) {
            EXPECT_TRUE(boxes.errors.empty()) << narrow(boxes.errors.empty() ? L"" : boxes.errors[0]);
            EXPECT_EQ(prompts.messages,
                      std::vector<std::wstring>{std::wstring(texts::kInstalledB) +
                                                (unknown ? L"\r\rAncien fichier conservé : ET.exe.bak"
                                                         : L"")});
            EXPECT_EQ(game.contents(), after);
        } else {
            EXPECT_EQ(boxes.errors, std::vector<std::wstring>{texts::halfSwitch(
                                        failure, unknown ? std::vector<std::wstring>{L"ET.exe.bak"}
                                                         : std::vector<std::wstring>{})});
            after[L"ETDED.exe"] = payloadBytes(L"ETDED_A");
            EXPECT_EQ(game.contents(), after);
        }
    }
}

// A rename the share carried out while its answer was lost, with the
// renamed file's handle and a look at its old name both still showing the
// old name (StaleRename): opened and read, the target holds the new file,
// so the switch stands, each of the player's replaced files kept and named.
TEST_F(InUseTest, RenameDoneWhileItsOldNameStillAnswersLooksIsReadFromTheNames)
{
    struct Case {
        const char* what;
        const wchar_t* onto;
        std::vector<std::byte> client;
        std::vector<std::byte> server;
    };
    const std::vector<std::byte> clientA = payloadBytes(L"ET_A");
    const std::vector<std::byte> serverA = payloadBytes(L"ETDED_A");
    const Case cases[] = {
        {"the client's rename, over A", L"ET.exe", clientA, serverA},
        {"the client's rename, over unknown files", L"ET.exe", oldClient, oldServer},
        {"the server's rename, over A", L"ETDED.exe", clientA, serverA},
        {"the server's rename, over unknown files", L"ETDED.exe", oldClient, oldServer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startWith(c.client, c.server);
        prompts.messages.clear();
        FakeBoxes boxes;
        DWORD exitCode = 0;
        {
            const StaleRename stale(c.onto, 1);
            exitCode = installBFromTheCommandLine(boxes);
            ASSERT_TRUE(StaleRename::met());
        }

        EXPECT_EQ(exitCode, exit_code::kSuccess);
        EXPECT_TRUE(boxes.errors.empty()) << narrow(boxes.errors.empty() ? L"" : boxes.errors[0]);
        Files after = {{L"ET.exe", payloadBytes(L"ET_B")},
                       {L"ETDED.exe", payloadBytes(L"ETDED_B")}};
        std::vector<std::wstring> kept;
        if (c.client == oldClient) {
            after[L"ET.exe.bak"] = oldClient;
            after[L"ETDED.exe.bak"] = oldServer;
            kept = {L"ET.exe.bak", L"ETDED.exe.bak"};
        }
        EXPECT_EQ(game.contents(), after);
        std::wstring message = texts::kInstalledB;
        if (!kept.empty())
            message += L"\r\r" + texts::keptFiles(kept);
        EXPECT_EQ(prompts.messages, std::vector<std::wstring>{message});
    }
}

}  // namespace
}  // namespace kestrune::test
