// Replacing one file: through a temporary file renamed over it, refused
// the way Windows refuses it, never half written; and a rename or a put-back
// reported failed after it was done, read back from what the target holds,
// also while its old name still answers looks.
#include "error.h"
#include "exit_code.h"
#include "support.h"
#include "switch/install.h"
#include "switch/replace_file.h"
#include "switch/temporary_file.h"
#include "texts.h"
#include "unit/fake_boxes.h"
#include "unit/switch_fixture.h"
#include "versions/payload.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kestrune::test {
namespace {

std::wstring fullPath(const std::wstring& path)
{
    wchar_t buffer[MAX_PATH];
    const DWORD length = ::GetFullPathNameW(path.c_str(), MAX_PATH, buffer, nullptr);
    return std::wstring(buffer, length);
}

std::wstring cannotCreatePrefix(const std::wstring& path)
{
    return L"Impossible de créer le fichier \"" + fullPath(path) + L"\". ";
}

class WriteTest : public ::testing::Test {
protected:
    ScratchDir dir;
    const Payload payload = Payload::open(L"ET_b");
    std::wstring target = dir / L"ET.exe";

    void expectUntouched(const std::vector<std::byte>& before)
    {
        EXPECT_EQ(readFile(target), before);
        EXPECT_EQ(dir.entries(), std::vector<std::wstring>{L"ET.exe"}) << "no stray file remains";
    }
};

TEST_F(WriteTest, NewFileGetsExactlyThePayload)
{
    writeFileAtomically(payload.bytes(), target);
    EXPECT_EQ(readFile(target), payloadBytes(L"ET_b"));
    EXPECT_EQ(dir.entries(), std::vector<std::wstring>{L"ET.exe"});
}

TEST_F(WriteTest, ExistingLargerFileEndsAtThePayloadsSize)
{
    writeFile(target, filler(3 * payload.bytes().size(), 0xAB));
    writeFileAtomically(payload.bytes(), target);
    EXPECT_EQ(readFile(target), payloadBytes(L"ET_b"));
    EXPECT_EQ(dir.entries(), std::vector<std::wstring>{L"ET.exe"});
}

TEST_F(WriteTest, EmptyPayloadGivesAnEmptyFile)
{
    writeFile(target, filler(100, 1));
    writeFileAtomically({}, target);
    EXPECT_TRUE(readFile(target).empty());
}

TEST_F(WriteTest, FileHeldOpenByAnotherProcessIsLeftAlone)
{
    const auto before = filler(4096, 0x11);
    writeFile(target, before);
    {
        FileHolder game(target);
        const std::wstring failure = failureOf([&] { writeFileAtomically(payload.bytes(), target); });
        EXPECT_EQ(failure.rfind(cannotCreatePrefix(target), 0), 0u) << narrow(failure);
        EXPECT_GT(failure.size(), cannotCreatePrefix(target).size()) << "ends with the system's text";
    }
    expectUntouched(before);
}

TEST_F(WriteTest, ReadOnlyFileIsRefused)
{
    const auto before = filler(4096, 0x22);
    writeFile(target, before);
    ASSERT_TRUE(::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));

    const std::wstring failure = failureOf([&] { writeFileAtomically(payload.bytes(), target); });
    EXPECT_EQ(failure.rfind(cannotCreatePrefix(target), 0), 0u) << narrow(failure);
    expectUntouched(before);
    EXPECT_TRUE(::GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_READONLY);
}

// Windows will not replace a running program's image: a rename refused once
// our temporary file is in the folder says the file is in use, and is no
// refusal an administrator could overcome.
TEST_F(WriteTest, RenameOverARunningProgramIsInUseNotRefused)
{
    const auto program = programBytes();
    writeFile(target, program);
    {
        RunningImage running(target);
        TemporaryFile temporary(fullPath(target));
        temporary.write(payload.bytes());
        temporary.flush();
        const Failure failure =
            failureAndKindOf([&] { temporary.replace([](const std::wstring&) { return false; }); });
        EXPECT_EQ(failure.text, texts::cannotCreateFile(fullPath(target),
                                                        systemErrorText(ERROR_SHARING_VIOLATION)));
        EXPECT_FALSE(failure.accessDenied);
    }
    expectUntouched(program);
}

TEST_F(WriteTest, MissingFolderIsNamedInTheFailure)
{
    const std::wstring missing = dir / L"parti\\ET.exe";
    const std::wstring failure = failureOf([&] { writeFileAtomically(payload.bytes(), missing); });
    EXPECT_EQ(failure.rfind(cannotCreatePrefix(missing), 0), 0u) << narrow(failure);
    EXPECT_TRUE(dir.entries().empty());
}

TEST_F(WriteTest, UnicodeFolderIsWritten)
{
    const std::wstring folder = dir / L"Jeux vidéo Ω 日本";
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    writeFileAtomically(payload.bytes(), folder + L"\\ET.exe");
    EXPECT_EQ(readFile(folder + L"\\ET.exe"), payloadBytes(L"ET_b"));
}

TEST_F(FullDiskTest, ShortWriteLeavesTheOldFileIntact)
{
    const auto before = filler(64 * 1024, 0x33);
    writeFile(target, before);

    const Payload payload = Payload::open(L"ET_a");
    ASSERT_GT(payload.bytes().size(), 1024u * 1024u) << "the payload must not fit on the drive";
    EXPECT_EQ(failureOf([&] { writeFileAtomically(payload.bytes(), target); }),
              L"Erreur d'écriture dans le flux");
    EXPECT_EQ(readFile(target), before);

    WIN32_FIND_DATAW found;
    const unique_hfind search(::FindFirstFileW((folder + L"\\*.tmp").c_str(), &found));
    EXPECT_FALSE(search) << "temporary file left behind";
    ::DeleteFileW(target.c_str());
}

// ET.exe or ETDED.exe that is a folder is neither kept nor replaced: the
// switch says so, naming it, writes nothing and offers nothing (exit 1).
TEST_F(InUseTest, TargetThatIsAFolderIsSaidSo)
{
    for (const wchar_t* file : {L"ET.exe", L"ETDED.exe"}) {
        SCOPED_TRACE(narrow(file));
        startWith(oldClient, oldServer);
        ASSERT_TRUE(::DeleteFileW((game / file).c_str()));
        ASSERT_TRUE(::CreateDirectoryW((game / file).c_str(), nullptr));
        const std::vector<std::wstring> before = game.entries();
        FakeBoxes boxes;
        const DWORD exitCode = installBFromTheCommandLine(boxes);
        EXPECT_EQ(exitCode, exit_code::kFailure);
        EXPECT_EQ(boxes.errors,
                  std::vector<std::wstring>{L"« " + game / file +
                                            L" » est un dossier et non le programme du jeu : "
                                            L"rien n'a été écrit."});
        EXPECT_TRUE(boxes.offers.empty());
        EXPECT_EQ(game.entries(), before) << "nothing written, nothing left beside";
        EXPECT_EQ(readFile(game / (file == std::wstring(L"ET.exe") ? L"ETDED.exe" : L"ET.exe")),
                  file == std::wstring(L"ET.exe") ? oldServer : oldClient);
        ASSERT_TRUE(::RemoveDirectoryW((game / file).c_str()));
    }
}

// A network redirector may report a rename as failed after it was done:
// what the target then holds decides. The new client or server in place is
// a success; after the server was taken, the client back in place is a
// put-back, whatever the put-back's own rename reported. Never a plain
// failure over a folder that changed, never a warning over one that did not.
TEST_F(InUseTest, RenameReportedFailedAfterItWasDone)
{
    struct Case {
        const char* what;
        std::vector<std::byte> client;
        const wchar_t* reportedFailed;  // the rename onto this file...
        int at;                         // ...numbered so: 1 the switch's, 2 the put-back's
        bool serverTaken;               // between the renames
        DWORD exitCode;
    };
    const std::vector<std::byte> clientA = payloadBytes(L"ET_A");
    const Case cases[] = {
        {"the client's rename", clientA, L"ET.exe", 1, false, exit_code::kSuccess},
        {"an unknown client's rename", oldClient, L"ET.exe", 1, false, exit_code::kSuccess},
        {"the server's rename", clientA, L"ETDED.exe", 1, false, exit_code::kSuccess},
        {"the client's put-back", clientA, L"ET.exe", 2, true, exit_code::kInUse},
        {"an unknown client's put-back", oldClient, L"ET.exe", 2, true, exit_code::kInUse},
    };
    const CountedPauses pauses;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startWith(c.client, payloadBytes(L"ETDED_A"));
        const Files before = game.contents();
        const RecordedRenames renames(c.reportedFailed, c.at);
        takesClientToo = false;
        if (c.serverTaken)
            seams::betweenRenames = takeBetweenRenames;
        else
            seams::betweenRenames = [] {};
        prompts.messages.clear();

        FakeBoxes boxes;
        const DWORD exitCode = installBFromTheCommandLine(boxes);
        if (takenServer != INVALID_HANDLE_VALUE)
            ::CloseHandle(std::exchange(takenServer, INVALID_HANDLE_VALUE));

        EXPECT_EQ(RecordedRenames::onto(c.reportedFailed), c.at) << "the rename was met";
        EXPECT_EQ(exitCode, c.exitCode);
        if (c.serverTaken) {
            const std::wstring serverInUse = texts::cannotCreateFile(
                game / L"ETDED.exe", systemErrorText(ERROR_SHARING_VIOLATION));
            EXPECT_EQ(boxes.errors, std::vector<std::wstring>{serverInUse});
            EXPECT_EQ(game.contents(), before);
            continue;
        }
        EXPECT_TRUE(boxes.errors.empty()) << narrow(boxes.errors.empty() ? L"" : boxes.errors[0]);
        Files after = {{L"ET.exe", payloadBytes(L"ET_B")},
                       {L"ETDED.exe", payloadBytes(L"ETDED_B")}};
        std::wstring message = texts::kInstalledB;
        if (c.client == oldClient) {
            after[L"ET.exe.bak"] = oldClient;
            message += L"\r\rAncien fichier conservé : ET.exe.bak";
        }
        EXPECT_EQ(game.contents(), after);
        EXPECT_EQ(prompts.messages, std::vector<std::wstring>{message});
    }
}

// The put-back's rename carried out while its answer was lost, with the
// moved file's handle and a look at its old name both still showing the old
// name (StaleRename): A's client written back, or an unknown client renamed
// back from its backup, is read from the names, so the failure is the
// server's refusal alone, over the folder as it was.
TEST_F(InUseTest, PutBackDoneWhileItsOldNameStillAnswersLooksIsReadFromTheNames)
{
    for (const std::vector<std::byte>& client : {payloadBytes(L"ET_A"), oldClient}) {
        SCOPED_TRACE(client == oldClient ? "an unknown client, from its backup" : "A's client");
        startWith(client, payloadBytes(L"ETDED_A"));
        const Files before = game.contents();
        takesClientToo = false;
        seams::betweenRenames = takeBetweenRenames;
        FakeBoxes boxes;
        DWORD exitCode = 0;
        {
            const StaleRename stale(L"ET.exe", 2);
            exitCode = installBFromTheCommandLine(boxes);
            ASSERT_TRUE(StaleRename::met());
        }
        ::CloseHandle(std::exchange(takenServer, INVALID_HANDLE_VALUE));

        EXPECT_EQ(exitCode, exit_code::kInUse);
        const std::wstring serverInUse = texts::cannotCreateFile(
            game / L"ETDED.exe", systemErrorText(ERROR_SHARING_VIOLATION));
        EXPECT_EQ(boxes.errors, std::vector<std::wstring>{serverInUse});
        EXPECT_EQ(game.contents(), before);
    }
}

}  // namespace
}  // namespace kestrune::test
