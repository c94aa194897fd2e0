// The temporary file a new file is written to before it takes its place:
// the leftovers of a killed run are removed (under this process's id too),
// never the new file; and a rename reported failed is told by the file's
// own handle, counted as a change when the handle cannot tell, and, not
// done, takes the new file away with its handle.
#include "error.h"
#include "exit_code.h"
#include "support.h"
#include "switch/install.h"
#include "switch/temporary_file.h"
#include "texts.h"
#include "unit/fake_boxes.h"
#include "unit/switch_fixture.h"

#include <gtest/gtest.h>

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
// own client named. Not done, the new file goes with its handle, even while
// the other one has it open, and the folder is as it was.
HANDLE keptOpen = INVALID_HANDLE_VALUE;
bool clientRenameDone = true;
BOOL WINAPI keepTheClientsFileOpen(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info,
                                   DWORD size)
{
    if (kind != FileRenameInfo || keptOpen != INVALID_HANDLE_VALUE || !renameOnto(info, L"ET.exe"))
        return ::SetFileInformationByHandle(file, kind, info, size);
    ::DuplicateHandle(::GetCurrentProcess(), file, ::GetCurrentProcess(), &keptOpen, 0, FALSE,
                      DUPLICATE_SAME_ACCESS);
    if (clientRenameDone && !::SetFileInformationByHandle(file, kind, info, size))
        return FALSE;
    ::SetLastError(clientRenameDone ? ERROR_UNEXP_NET_ERR : ERROR_WRITE_PROTECT);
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
        bool done;
        bool handleTells;
        DWORD exitCode;
    };
    const std::vector<std::byte> clientA = payloadBytes(L"ET_A");
    const Case cases[] = {
        {"done, told by the handle", clientA, true, true, exit_code::kSuccess},
        {"done, an unknown client, told by the handle", oldClient, true, true, exit_code::kSuccess},
        {"done or not, untold", clientA, true, false, exit_code::kHalfSwitch},
        {"done or not, an unknown client, untold", oldClient, true, false, exit_code::kHalfSwitch},
        {"not done", oldClient, false, true, exit_code::kFailure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startWith(c.client, payloadBytes(L"ETDED_A"));
        const Files before = game.contents();
        clientRenameDone = c.done;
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
        const std::wstring failure = texts::cannotCreateFile(
            game / L"ET.exe", systemErrorText(c.done ? ERROR_UNEXP_NET_ERR : ERROR_WRITE_PROTECT));
        if (!c.done) {
            EXPECT_EQ(boxes.errors, std::vector<std::wstring>{failure});
            EXPECT_EQ(game.contents(), before) << "nothing written, nothing left beside";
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

}  // namespace
}  // namespace kestrune::test
