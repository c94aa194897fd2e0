// Replacing one file: through a temporary file renamed over it, refused
// the way Windows refuses it, never half written.
#include "error.h"
#include "support.h"
#include "switch/replace_file.h"
#include "switch/temporary_file.h"
#include "texts.h"
#include "versions/payload.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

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
        const Failure failure = failureAndKindOf([&] { temporary.replace([] { return false; }); });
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

// Needs a small drive that fills up: scripts/test.sh mounts a 1 MiB tmpfs as
// a Wine drive when it runs as root, and names it in KESTRUNE_FULL_DISK_DIR.
TEST(FullDiskTest, ShortWriteLeavesTheOldFileIntact)
{
    const char* drive = std::getenv("KESTRUNE_FULL_DISK_DIR");
    if (!drive || !*drive)
        GTEST_SKIP() << "KESTRUNE_FULL_DISK_DIR is not set (needs root to mount a small tmpfs)";
    const std::wstring folder(drive, drive + std::strlen(drive));
    const std::wstring target = folder + L"\\ET.exe";
    const auto before = filler(64 * 1024, 0x33);
    writeFile(target, before);

    const Payload payload = Payload::open(L"ET_a");
    ASSERT_GT(payload.bytes().size(), 1024u * 1024u) << "the payload must not fit on the drive";
    EXPECT_EQ(failureOf([&] { writeFileAtomically(payload.bytes(), target); }),
              L"Erreur d'écriture dans le flux");
    EXPECT_EQ(readFile(target), before);

    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((folder + L"\\*.tmp").c_str(), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "temporary file left behind";
    if (search != INVALID_HANDLE_VALUE)
        ::FindClose(search);
    ::DeleteFileW(target.c_str());
}

}  // namespace
}  // namespace kestrune::test
