#include "switch_figures.h"

#include "bench_support.h"
#include "error.h"
#include "folder/game_folder.h"
#include "reference_writers.h"
#include "switch/install.h"
#include "versions/installed_version.h"

#include <cstring>
#include <functional>
#include <string>
#include <utility>

namespace bench {

namespace {

constexpr int kWarmUp = 3;

// Both files hold exactly these payloads.
void verifyInstalled(const std::wstring& folder, const RawPayload& client,
                     const RawPayload& server)
{
    const std::pair<const RawPayload*, const wchar_t*> files[] = {{&client, L"ET.exe"},
                                                                  {&server, L"ETDED.exe"}};
    for (const auto& [payload, name] : files) {
        const std::vector<std::byte> bytes = readFile(folder + L"\\" + name);
        if (bytes.size() != payload->size ||
            std::memcmp(bytes.data(), payload->data, payload->size) != 0)
            die(std::wstring(L"wrong contents in ") + name);
    }
}

// The payloads a file of the folder could hold: both versions of it.
std::array<RawPayload, 2> knownOf(const RawPayloads& raw, int file)
{
    return {raw[0][file], raw[1][file]};
}

// What both switch figures share: a scratch game folder made GameFolder,
// removed at the end, the payloads, and the sides they time. Each side
// switches the folder to the version nextVersion gives, called outside the
// timing to ready the folder for that round.
class SwitchScene {
public:
    explicit SwitchScene(const wchar_t* stem) : folder(tempFolder(stem))
    {
        kestrune::GameFolder = folder;
    }
    SwitchScene(const SwitchScene&) = delete;
    SwitchScene& operator=(const SwitchScene&) = delete;
    ~SwitchScene()
    {
        kestrune::GameFolder.clear();
        removeFolder(folder);
    }

    const std::wstring folder;
    const RawPayloads raw = rawPayloads();
    const std::wstring client = folder + L"\\ET.exe", server = folder + L"\\ETDED.exe";
    RecordingPrompts prompts;

    // A side: write(v), timed; then, outside the timing, both files must
    // hold version v, whichever side wrote it: a side that wrote less, or
    // elsewhere, would look fast.
    template <typename Write>
    Side timed(const std::function<int()>& nextVersion, Write write)
    {
        return [this, nextVersion, write]() -> std::optional<double> {
            const int v = nextVersion();
            const double start = now();
            write(v);
            const double elapsed = now() - start;
            verifyInstalled(folder, raw[v][0], raw[v][1]);
            return elapsed;
        };
    }

    // The first sides of both figures, in this order: the program's own
    // switch, the whole-job reference keeping the program's promises, the
    // same without the listing, and without the lock (nor the look before
    // it) either. kept hears, within the timing, how many of the two files
    // the reference kept.
    template <typename Kept>
    std::vector<Side> programAndReferences(const std::function<int()>& nextVersion, Kept kept)
    {
        return {
            timed(nextVersion, [this](int v) {
                kestrune::installVersion(kVersions[v].isA, kestrune::GameFolder, prompts);
            }),
            timed(nextVersion, [this, kept](int v) {
                if (holdsVersion(v))
                    return;
                const LockedFolder locked(folder, true);
                kept(wholeJobSwitch(v, locked.backupsOf(0), locked.backupsOf(1)));
            }),
            timed(nextVersion, [this, kept](int v) {
                if (holdsVersion(v))
                    return;
                const LockedFolder locked(folder, false);
                kept(wholeJobSwitch(v, {}, {}));
            }),
            timed(nextVersion, [this, kept](int v) { kept(wholeJobSwitch(v, {}, {})); }),
        };
    }

private:
    WholeJobWriter wholeJob_;

    // The look before the lock, which takes it only once a change is needed.
    bool holdsVersion(int v) const { return holds(raw[v][0], client) && holds(raw[v][1], server); }

    int wholeJobSwitch(int v, const std::vector<std::wstring>& clientBackups,
                       const std::vector<std::wstring>& serverBackups)
    {
        const bool keptClient =
            wholeJob_.replace(raw[v][0], client, knownOf(raw, 0), clientBackups);
        const bool keptServer =
            wholeJob_.replace(raw[v][1], server, knownOf(raw, 1), serverBackups);
        return keptClient + keptServer;
    }
};

}  // namespace

SwitchFigures measureSwitch(int runs)
{
    SwitchScene scene(L"kestrune-bench-switch");
    const RawPayloads& raw = scene.raw;

    // Each measurement writes the version that is not in the folder, so
    // every side always replaces existing files of the other version.
    int installed = 0;
    writeInPlace(raw[installed][0], scene.client);
    writeInPlace(raw[installed][1], scene.server);
    const std::function<int()> otherVersion = [&] {
        installed = 1 - installed;
        return installed;
    };

    bool keptAny = false;
    std::vector<Side> sides =
        scene.programAndReferences(otherVersion, [&](int kept) { keptAny |= kept > 0; });
    sides.push_back(scene.timed(otherVersion, [&](int v) {
        writeThroughRename(raw[v][0], scene.client);
        writeThroughRename(raw[v][1], scene.server);
    }));
    sides.push_back(scene.timed(otherVersion, [&](int v) {
        writeInPlace(raw[v][0], scene.client);
        writeInPlace(raw[v][1], scene.server);
    }));
    std::vector<Times> times = interleave(sides, runs, kWarmUp);
    if (scene.prompts.dialogs != 0 ||
        scene.prompts.messages.size() != static_cast<size_t>(runs + kWarmUp))
        die(L"installVersion did not install every time");
    if (keptAny)
        die(L"the whole-job reference kept a file of a version it knows");
    return {std::move(times[0]), std::move(times[1]), std::move(times[2]),
            std::move(times[3]), std::move(times[4]), std::move(times[5])};
}

// Before each measurement, outside the timing, the folder gets the unknown
// executables back and loses its backups. They are the payloads with their
// last byte changed: the look reads them to the end before it knows, the
// worst case.
SwitchFigures measureSwitchOverUnknown(int runs)
{
    SwitchScene scene(L"kestrune-bench-unknown");
    const RawPayloads& raw = scene.raw;
    std::vector<std::byte> unknown[2];
    for (int f = 0; f < 2; ++f) {
        unknown[f].assign(raw[0][f].data, raw[0][f].data + raw[0][f].size);
        unknown[f].back() ^= std::byte{1};
    }
    int round = 0;
    const std::function<int()> preparedVersion = [&] {
        for (const wchar_t* name : {L"ET.exe.bak", L"ETDED.exe.bak"})
            ::DeleteFileW((scene.folder + L"\\" + name).c_str());
        writeInPlace({unknown[0].data(), static_cast<DWORD>(unknown[0].size())}, scene.client);
        writeInPlace({unknown[1].data(), static_cast<DWORD>(unknown[1].size())}, scene.server);
        return round++ % 2;
    };

    bool keptAll = true;
    const std::vector<Side> sides =
        scene.programAndReferences(preparedVersion, [&](int kept) { keptAll &= kept == 2; });
    std::vector<Times> times = interleave(sides, runs, kWarmUp);
    const std::wstring kept = L"\r\rAnciens fichiers conservés : ET.exe.bak, ETDED.exe.bak";
    for (const std::wstring& message : scene.prompts.messages) {
        if (message.size() < kept.size() ||
            message.compare(message.size() - kept.size(), kept.size(), kept) != 0)
            die(L"installVersion did not keep the unknown files");
    }
    if (!keptAll)
        die(L"the whole-job reference took an unknown file for a payload");
    return {std::move(times[0]), std::move(times[1]), std::move(times[2]), std::move(times[3]),
            {}, {}};
}

// The look the window takes once it shows, the longest case: ET.exe is read
// against both clients, ETDED.exe to its end.
Times measureLook(int runs)
{
    const std::wstring folder = tempFolder(L"kestrune-bench-look");
    writeInPlace(rawPayload(L"ET_B"), folder + L"\\ET.exe");
    writeInPlace(rawPayload(L"ETDED_B"), folder + L"\\ETDED.exe");
    Times times;
    for (int round = -kWarmUp; round < runs; ++round) {
        const double start = now();
        const kestrune::InstalledVersion version = kestrune::installedVersion(folder);
        const double elapsed = now() - start;
        if (version != kestrune::InstalledVersion::B)
            die(L"installedVersion did not recognise version B");
        if (round >= 0)
            times.push_back(elapsed);
    }
    removeFolder(folder);
    return times;
}

}  // namespace bench
