// Keeping a file the program cannot write again before it is replaced: the
// name it is kept under (.bak, .bak2...) and the success text naming it, a
// hard link to the old file or a flushed copy where links are refused, a
// backup taken away again only while the target is still the file it keeps,
// a hard link reported failed that is there all the same (told by identity,
// or by bytes where each name has an identity of its own), a backup renamed
// back whose answer was lost read against the target, and nothing kept
// when the target refuses or the disk fills. Each case also shows the mark
// of the installed version before and after.
#include "support.h"
#include "switch/backup.h"
#include "switch/install.h"
#include "switch/replace_file.h"
#include "texts.h"
#include "unit/switch_fixture.h"
#include "versions/installed_version.h"
#include "versions/payload.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kestrune::test {
namespace {

TEST_F(FolderStateTest, MarkAndWhatIsKept)
{
    const auto a = payloadBytes(L"ET_A"), b = payloadBytes(L"ET_B");
    const auto dedA = payloadBytes(L"ETDED_A"), dedB = payloadBytes(L"ETDED_B");
    const auto patched = filler(5000, 0x9A), otherPatched = filler(5000, 0x9B);
    // Version A's client with its very last byte changed: same size, equal
    // up to the end, and still not version A.
    auto lastByteChanged = a;
    lastByteChanged.back() ^= std::byte{1};
    const std::wstring installedB = L"La version B (la nouvelle) a été charger avec succés";

    struct Case {
        const char* state;
        Files before;
        InstalledVersion mark;
        Files after;  // once version B is installed
        std::wstring message;
    };
    const Case cases[] = {
        {"version A", {{L"ET.exe", a}, {L"ETDED.exe", dedA}}, InstalledVersion::A,
         {{L"ET.exe", b}, {L"ETDED.exe", dedB}}, installedB},
        {"version B", {{L"ET.exe", b}, {L"ETDED.exe", dedB}}, InstalledVersion::B,
         {{L"ET.exe", b}, {L"ETDED.exe", dedB}}, installedB},
        {"mixed", {{L"ET.exe", a}, {L"ETDED.exe", dedB}}, InstalledVersion::None,
         {{L"ET.exe", b}, {L"ETDED.exe", dedB}}, installedB},
        {"mixed the other way", {{L"ET.exe", b}, {L"ETDED.exe", dedA}}, InstalledVersion::None,
         {{L"ET.exe", b}, {L"ETDED.exe", dedB}}, installedB},
        {"unknown client", {{L"ET.exe", patched}, {L"ETDED.exe", dedB}}, InstalledVersion::None,
         {{L"ET.exe", b}, {L"ET.exe.bak", patched}, {L"ETDED.exe", dedB}},
         installedB + L"\r\rAncien fichier conservé : ET.exe.bak"},
        {"client differing in its last byte", {{L"ET.exe", lastByteChanged}, {L"ETDED.exe", dedA}},
         InstalledVersion::None,
         {{L"ET.exe", b}, {L"ET.exe.bak", lastByteChanged}, {L"ETDED.exe", dedB}},
         installedB + L"\r\rAncien fichier conservé : ET.exe.bak"},
        {"unknown server", {{L"ET.exe", a}, {L"ETDED.exe", patched}}, InstalledVersion::None,
         {{L"ET.exe", b}, {L"ETDED.exe", dedB}, {L"ETDED.exe.bak", patched}},
         installedB + L"\r\rAncien fichier conservé : ETDED.exe.bak"},
        {"server under the client's name", {{L"ET.exe", dedB}, {L"ETDED.exe", dedB}},
         InstalledVersion::None,
         {{L"ET.exe", b}, {L"ET.exe.bak", dedB}, {L"ETDED.exe", dedB}},
         installedB + L"\r\rAncien fichier conservé : ET.exe.bak"},
        {"both unknown", {{L"ET.exe", patched}, {L"ETDED.exe", otherPatched}},
         InstalledVersion::None,
         {{L"ET.exe", b}, {L"ET.exe.bak", patched}, {L"ETDED.exe", dedB},
          {L"ETDED.exe.bak", otherPatched}},
         installedB + L"\r\rAnciens fichiers conservés : ET.exe.bak, ETDED.exe.bak"},
        {"no files", {}, InstalledVersion::None, {{L"ET.exe", b}, {L"ETDED.exe", dedB}},
         installedB},
        {"client only", {{L"ET.exe", b}}, InstalledVersion::None,
         {{L"ET.exe", b}, {L"ETDED.exe", dedB}}, installedB},
        {"server only", {{L"ETDED.exe", dedA}}, InstalledVersion::None,
         {{L"ET.exe", b}, {L"ETDED.exe", dedB}}, installedB},
        {"ET.exe.bak taken with other bytes",
         {{L"ET.exe", patched}, {L"ET.exe.bak", otherPatched}, {L"ETDED.exe", dedA}},
         InstalledVersion::None,
         {{L"ET.exe", b}, {L"ET.exe.bak", otherPatched}, {L"ET.exe.bak2", patched},
          {L"ETDED.exe", dedB}},
         installedB + L"\r\rAncien fichier conservé : ET.exe.bak2"},
        {".bak and .bak2 taken, a gap, .bak4 taken",
         {{L"ET.exe", patched}, {L"ET.exe.bak", otherPatched}, {L"ET.exe.bak2", a},
          {L"ET.exe.bak4", dedA}, {L"ETDED.exe", dedA}},
         InstalledVersion::None,
         {{L"ET.exe", b}, {L"ET.exe.bak", otherPatched}, {L"ET.exe.bak2", a},
          {L"ET.exe.bak3", patched}, {L"ET.exe.bak4", dedA}, {L"ETDED.exe", dedB}},
         installedB + L"\r\rAncien fichier conservé : ET.exe.bak3"},
        // Kept already: not kept twice, and the message says where it is.
        {"ET.exe.bak taken with the same bytes",
         {{L"ET.exe", patched}, {L"ET.exe.bak", patched}, {L"ETDED.exe", dedA}},
         InstalledVersion::None,
         {{L"ET.exe", b}, {L"ET.exe.bak", patched}, {L"ETDED.exe", dedB}},
         installedB + L"\r\rAncien fichier conservé : ET.exe.bak"},
        {"the same bytes kept further on, ET.exe.bak free",
         {{L"ET.exe", patched}, {L"ET.exe.bak2", patched}, {L"ETDED.exe", dedA}},
         InstalledVersion::None,
         {{L"ET.exe", b}, {L"ET.exe.bak2", patched}, {L"ETDED.exe", dedB}},
         installedB + L"\r\rAncien fichier conservé : ET.exe.bak2"},
        {"names that are not backups of ours",
         {{L"ET.exe", patched}, {L"ET.exe.bak0", patched}, {L"ET.exe.backup", patched},
          {L"ETDED.exe", dedB}},
         InstalledVersion::None,
         {{L"ET.exe", b}, {L"ET.exe.bak", patched}, {L"ET.exe.bak0", patched},
          {L"ET.exe.backup", patched}, {L"ETDED.exe", dedB}},
         installedB + L"\r\rAncien fichier conservé : ET.exe.bak"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        for (const std::wstring& name : game.entries())
            ASSERT_TRUE(::DeleteFileW((game / name).c_str()));
        fill(c.before);
        EXPECT_EQ(nameOf(installedVersion(game.path())), nameOf(c.mark));

        prompts.messages.clear();
        installVersion(false, GameFolder, prompts);
        EXPECT_EQ(game.contents(), c.after);
        EXPECT_EQ(prompts.messages, std::vector<std::wstring>{c.message});
        EXPECT_EQ(nameOf(installedVersion(game.path())), "B");
    }
}

// Identifies a file (not a name): a hard link shares it, a copy does not.
unsigned long long fileIdOf(const std::wstring& path)
{
    unique_hfile file(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || !::GetFileInformationByHandle(file.get(), &info))
        throw std::runtime_error("cannot identify " + narrow(path));
    return (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

BOOL WINAPI refuseHardLink(LPCWSTR, LPCWSTR, LPSECURITY_ATTRIBUTES)
{
    ::SetLastError(ERROR_INVALID_FUNCTION);  // what FAT32 answers
    return FALSE;
}

// Puts the real CreateHardLinkW back whatever the test does.
struct HardLinksRefused {
    HardLinksRefused() { seams::createHardLink = refuseHardLink; }
    ~HardLinksRefused() { seams::createHardLink = ::CreateHardLinkW; }
};

TEST_F(FolderStateTest, BackupIsTheOldFileItselfOrAFlushedCopyWhereLinksAreRefused)
{
    const auto patched = filler(300000, 0x9A);
    for (const bool linksRefused : {false, true}) {
        SCOPED_TRACE(linksRefused ? "hard links refused" : "hard links");
        for (const std::wstring& name : game.entries())
            ASSERT_TRUE(::DeleteFileW((game / name).c_str()));
        fill({{L"ET.exe", patched}, {L"ET.exe.bak", filler(10, 1)}});
        const unsigned long long oldFile = fileIdOf(game / L"ET.exe");
        {
            std::optional<HardLinksRefused> refused;
            if (linksRefused)
                refused.emplace();
            const Payload versionA = Payload::open(L"ET_A");
            const Bytes recreatable[] = {versionA.bytes()};
            EXPECT_EQ(writeFileKeepingUnknown(versionA.bytes(), game / L"ET.exe", recreatable),
                      L"ET.exe.bak2");
        }
        EXPECT_EQ(game.contents(), (Files{{L"ET.exe", payloadBytes(L"ET_A")},
                                          {L"ET.exe.bak", filler(10, 1)},
                                          {L"ET.exe.bak2", patched}}));
        if (linksRefused)
            EXPECT_NE(fileIdOf(game / L"ET.exe.bak2"), oldFile);
        else
            EXPECT_EQ(fileIdOf(game / L"ET.exe.bak2"), oldFile);
    }
}

// A replacement that fails takes its backup away only while the target is
// still the file it keeps (the same file, or a copy of its bytes): a rename
// that took effect and still reported a failure (a share losing its
// connection before the answer) leaves the player's file under the backup's
// name alone. The same where the volume gives no file identities (index 0,
// or one index for every file): they are never taken for "the same file".
TEST_F(FolderStateTest, FailedReplacementRemovesTheBackupOnlyWhileTheTargetIsTheOldFile)
{
    const auto patched = filler(5000, 0x9A);
    const std::wstring target = game / L"ET.exe";
    enum class After { Nothing, NewFileInPlace, TargetGone };
    struct Case {
        const char* what;
        bool linksRefused;
        After after;
        bool backupStays;
    };
    const Case cases[] = {
        {"the target untouched", false, After::Nothing, false},
        {"the target untouched, a copy kept", true, After::Nothing, false},
        {"the new file in place after all", false, After::NewFileInPlace, true},
        {"the new file in place after all, a copy kept", true, After::NewFileInPlace, true},
        {"the target gone", false, After::TargetGone, true},
    };
    const std::pair<const char*, std::optional<DWORD>> volumes[] = {
        {"identities given", std::nullopt},
        {"every index 0", 0},
        {"one index for every file", 42},
    };
    for (const auto& [volume, fakeIndex] : volumes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(volume) + ", " + c.what);
            for (const std::wstring& name : game.entries())
                ASSERT_TRUE(::DeleteFileW((game / name).c_str()));
            fill({{L"ET.exe", patched}});
            {
                std::optional<FakeFileIndexes> indexes;
                if (fakeIndex)
                    indexes.emplace(*fakeIndex);
                std::optional<HardLinksRefused> refused;
                if (c.linksRefused)
                    refused.emplace();
                const Backup backup = Backup::keep(target);
                refused.reset();
                ASSERT_EQ(backup.fileName(), L"ET.exe.bak");
                if (c.after == After::NewFileInPlace) {
                    writeFile(game / L"new", payloadBytes(L"ET_A"));
                    ASSERT_TRUE(::MoveFileExW((game / L"new").c_str(), target.c_str(),
                                              MOVEFILE_REPLACE_EXISTING));
                } else if (c.after == After::TargetGone) {
                    ASSERT_TRUE(::DeleteFileW(target.c_str()));
                }
            }  // not committed: the replacement failed
            const Files files = game.contents();
            const auto kept = files.find(L"ET.exe.bak");
            ASSERT_EQ(kept != files.end(), c.backupStays);
            if (c.backupStays) {
                EXPECT_EQ(kept->second, patched);
            }
        }
    }
}

// A name that holds the player's client is its backup only as a plain file
// that the client's own name does not reach. A link to ET.exe reads the
// client's bytes until the rename and the new ones after: one made on the
// host (which Wine shows as a plain file) or a Windows symbolic link (a
// reparse point, read as one through the seam) is left alone, and the client
// kept under the next free name. A second name of the file itself (a hard
// link, as a run whose disk went away leaves one) keeps it through the
// rename: it is the backup. Where the volume gives identities and where it
// gives none (index 0).
TEST_F(FolderStateTest, BackupIsAPlainFileThatTheTargetsNameDoesNotReach)
{
    const auto patched = filler(5000, 0x9A);
    const auto b = payloadBytes(L"ET_B");
    const std::wstring installedB = texts::kInstalledB;
    enum class Bak { HostLink, ReparsePoint, HardLink };
    struct Case {
        const char* what;
        Bak bak;
        std::vector<std::byte> bakAfter;  // what ET.exe.bak holds once B is installed
        const wchar_t* kept;
    };
    const Case cases[] = {
        {"a link made on the host", Bak::HostLink, b, L"ET.exe.bak2"},
        {"a reparse point", Bak::ReparsePoint, patched, L"ET.exe.bak2"},
        {"a hard link", Bak::HardLink, patched, L"ET.exe.bak"},
    };
    for (const bool identities : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (identities ? "" : ", no identities"));
            // A link made on the host goes by the host's hand: Wine would
            // delete ET.exe through it.
            runShell("rm -f '" + unixPathOf(game / L"ET.exe.bak") + "'");
            for (const std::wstring& name : game.entries())
                ASSERT_TRUE(::DeleteFileW((game / name).c_str()));
            fill({{L"ET.exe", patched}, {L"ETDED.exe", payloadBytes(L"ETDED_B")}});
            switch (c.bak) {
            case Bak::HostLink:
                runShell("ln -s ET.exe '" + unixPathOf(game / L"ET.exe.bak") + "'");
                break;
            case Bak::ReparsePoint:
                fill({{L"ET.exe.bak", patched}});
                break;
            case Bak::HardLink:
                ASSERT_TRUE(::CreateHardLinkW((game / L"ET.exe.bak").c_str(),
                                              (game / L"ET.exe").c_str(), nullptr));
                break;
            }
            ASSERT_EQ(readFile(game / L"ET.exe.bak"), patched) << "the client's bytes under the name";
            prompts.messages.clear();
            {
                std::optional<FakeFileIndexes> noIndex;
                if (!identities)
                    noIndex.emplace(0);
                std::optional<FakeReparsePoints> reparse;
                if (c.bak == Bak::ReparsePoint)
                    reparse.emplace(L"\\ET.exe.bak");
                installVersion(false, GameFolder, prompts);
            }
            Files after = {{L"ET.exe", b}, {L"ET.exe.bak", c.bakAfter},
                           {L"ETDED.exe", payloadBytes(L"ETDED_B")}};
            if (c.kept != std::wstring(L"ET.exe.bak"))
                after[c.kept] = patched;
            EXPECT_EQ(game.contents(), after);
            EXPECT_EQ(prompts.messages,
                      std::vector<std::wstring>{installedB + L"\r\rAncien fichier conservé : " + c.kept});
        }
    }
}

TEST_F(FolderStateTest, RefusedTargetGetsNoBackup)
{
    const auto patched = filler(5000, 0x9A);
    for (const bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only" : "held by a running game");
        fill({{L"ET.exe", patched}, {L"ETDED.exe", patched}});
        std::optional<FileHolder> running;
        if (readOnly)
            ASSERT_TRUE(::SetFileAttributesW((game / L"ET.exe").c_str(), FILE_ATTRIBUTE_READONLY));
        else
            running.emplace(game / L"ET.exe");
        EXPECT_EQ(failureOf([&] { installVersion(true, GameFolder, prompts); })
                      .rfind(L"Impossible de créer le fichier \"" + game / L"ET.exe" + L"\". ", 0),
                  0u);
        running.reset();
        ::SetFileAttributesW((game / L"ET.exe").c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(game.contents(), (Files{{L"ET.exe", patched}, {L"ETDED.exe", patched}}));
    }
}

// A share that makes a hard link and loses the answer: the link is there, and
// reported failed.
BOOL WINAPI linkThenReportFailure(LPCWSTR link, LPCWSTR existing, LPSECURITY_ATTRIBUTES security)
{
    if (!::CreateHardLinkW(link, existing, security))
        return FALSE;
    ::SetLastError(ERROR_UNEXP_NET_ERR);
    return FALSE;
}

const std::vector<std::byte> otherProgramsFile = filler(3000, 0x07);

// Another program puts a file of its own under the name before the link's
// answer, a failure, comes back.
BOOL WINAPI otherFileThenReportFailure(LPCWSTR link, LPCWSTR, LPSECURITY_ATTRIBUTES)
{
    writeFile(link, otherProgramsFile);
    ::SetLastError(ERROR_UNEXP_NET_ERR);
    return FALSE;
}

// A hard link reported failed is judged by what its name holds: the old file
// (by its identity, or, where each name has an identity of its own, by its
// bytes) is the backup, and no copy follows; another program's file is left
// alone, and the old file is copied under the next free name. Either way the
// folder holds the pair and exactly the backups the message names.
TEST_F(InstallTest, HardLinkReportedFailedIsJudgedByWhatItsNameHolds)
{
    const Files linked = {{L"ET.exe", payloadBytes(L"ET_B")},
                          {L"ET.exe.bak", oldClient},
                          {L"ETDED.exe", payloadBytes(L"ETDED_B")},
                          {L"ETDED.exe.bak", oldServer}};
    Files copiedBeside = linked;
    copiedBeside[L"ET.exe.bak"] = copiedBeside[L"ETDED.exe.bak"] = otherProgramsFile;
    copiedBeside[L"ET.exe.bak2"] = oldClient;
    copiedBeside[L"ETDED.exe.bak2"] = oldServer;
    struct Case {
        const char* what;
        seams::CreateHardLinkFunction link;
        bool identityPerName;
        const Files& after;
        std::wstring kept;
    };
    const Case cases[] = {
        {"the link made", linkThenReportFailure, false, linked, L"ET.exe.bak, ETDED.exe.bak"},
        {"the link made, an identity per name", linkThenReportFailure, true, linked,
         L"ET.exe.bak, ETDED.exe.bak"},
        {"another file put there", otherFileThenReportFailure, false, copiedBeside,
         L"ET.exe.bak2, ETDED.exe.bak2"},
        {"another file put there, an identity per name", otherFileThenReportFailure, true,
         copiedBeside, L"ET.exe.bak2, ETDED.exe.bak2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startWith(oldClient, oldServer);
        prompts.messages.clear();
        Failure failure;
        {
            std::optional<FakeFileIndexes> indexes;
            if (c.identityPerName)
                indexes.emplace(FakeFileIndexes::PerName{});
            seams::createHardLink = c.link;
            failure = failureOfInstalling(false, prompts);
            seams::createHardLink = ::CreateHardLinkW;
        }
        EXPECT_EQ(failure.text, L"(no failure)");
        EXPECT_EQ(prompts.messages,
                  std::vector<std::wstring>{std::wstring(texts::kInstalledB) +
                                            L"\r\rAnciens fichiers conservés : " + c.kept});
        EXPECT_EQ(game.contents(), c.after);
    }
}

TEST_F(FullDiskBackupTest, NothingIsLeftButTheOldFileWhenTheDiskFills)
{
    const Payload versionA = Payload::open(L"ET_A");
    const Bytes recreatable[] = {versionA.bytes()};
    ASSERT_GT(versionA.bytes().size(), 1024u * 1024u) << "the payload must not fit on the drive";

    struct Case {
        const char* what;
        bool linksRefused;
        size_t oldSize;  // the copy of 600 KiB does not fit beside its original
    };
    for (const Case& c : {Case{"the link made, the new file does not fit", false, 64 * 1024},
                          Case{"the copy does not fit", true, 600 * 1024}}) {
        SCOPED_TRACE(c.what);
        const auto before = filler(c.oldSize, 0x44);
        writeFile(target, before);
        std::optional<HardLinksRefused> refused;
        if (c.linksRefused)
            refused.emplace();
        EXPECT_EQ(failureOf([&] { writeFileKeepingUnknown(versionA.bytes(), target, recreatable); }),
                  L"Erreur d'écriture dans le flux");
        refused.reset();
        EXPECT_EQ(readFile(target), before);
        EXPECT_EQ(entriesOf(folder), std::vector<std::wstring>{L"ET.exe"})
            << "no backup, no temporary file";
        ::DeleteFileW(target.c_str());
    }
}

// A backup renamed back by a rename the share carried out while its answer
// was lost, with the kept file's handle and a look at the backup's name both
// still showing that name (StaleRename): read against the target through
// the kept file's handle, it is back, and nothing is left beside it.
TEST_F(FolderStateTest, BackupRenamedBackWhileItsNameStillAnswersLooksIsReadAgainstTheTarget)
{
    const auto patched = filler(5000, 0x9A);
    const std::wstring target = game / L"ET.exe";
    fill({{L"ET.exe", patched}});
    {
        Backup backup = Backup::keep(target);
        ASSERT_EQ(backup.fileName(), L"ET.exe.bak");
        writeFile(game / L"new", payloadBytes(L"ET_A"));
        ASSERT_TRUE(
            ::MoveFileExW((game / L"new").c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING));
        const StaleRename stale(L"ET.exe", 1);
        EXPECT_NO_THROW(backup.restore());
        EXPECT_TRUE(StaleRename::met());
    }
    EXPECT_EQ(game.contents(), (Files{{L"ET.exe", patched}}));
}

}  // namespace
}  // namespace kestrune::test
