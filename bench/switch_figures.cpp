#include "switch_figures.h"

#include "bench_support.h"
#include "error.h"
#include "folder/game_folder.h"
#include "reference_writers.h"
#include "switch/install.h"
#include "versions/installed_version.h"

#include <cstring>
#include <string>
#include <utility>

namespace bench {

namespace {

constexpr int kWarmUp = 3;

// Both files must hold exactly the version just written, whichever side
// wrote it: a side that wrote less, or elsewhere, would look fast.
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

}  // namespace

SwitchFigures measureSwitch(int runs)
{
    const std::wstring folder = tempFolder(L"kestrune-bench-switch");
    kestrune::GameFolder = folder;
    RecordingPrompts prompts;
    const RawPayloads raw = rawPayloads();
    const std::wstring client = folder + L"\\ET.exe", server = folder + L"\\ETDED.exe";

    // Each measurement writes the version that is not in the folder, so
    // every side always replaces existing files of the other version.
    int installed = 0;
    writeInPlace(raw[installed][0], client);
    writeInPlace(raw[installed][1], server);

    auto timed = [&](auto&& install) {
        return [&, install]() -> std::optional<double> {
            const int v = 1 - installed;
            const double start = now();
            install(v);
            const double elapsed = now() - start;
            installed = v;
            verifyInstalled(folder, raw[v][0], raw[v][1]);
            return elapsed;
        };
    };
    WholeJobWriter wholeJob;
    bool keptAny = false;
    const std::vector<Side> sides = {
        timed([&](int v) { kestrune::installVersion(kVersions[v].isA, kestrune::GameFolder, prompts); }),
        timed([&](int v) {
            const FolderMutex oneAtATime(folder);
            keptAny |= wholeJob.replace(raw[v][0], client, knownOf(raw, 0));
            keptAny |= wholeJob.replace(raw[v][1], server, knownOf(raw, 1));
        }),
        timed([&](int v) {
            keptAny |= wholeJob.replace(raw[v][0], client, knownOf(raw, 0));
            keptAny |= wholeJob.replace(raw[v][1], server, knownOf(raw, 1));
        }),
        timed([&](int v) {
            writeThroughRename(raw[v][0], client);
            writeThroughRename(raw[v][1], server);
        }),
        timed([&](int v) {
            writeInPlace(raw[v][0], client);
            writeInPlace(raw[v][1], server);
        }),
    };
    std::vector<std::vector<double>> times = interleave(sides, runs, kWarmUp);
    if (prompts.dialogs != 0 || prompts.messages.size() != static_cast<size_t>(runs + kWarmUp))
        die(L"installVersion did not install every time");
    if (keptAny)
        die(L"the whole-job reference kept a file of a version it knows");
    kestrune::GameFolder.clear();
    removeFolder(folder);
    return {std::move(times[0]), std::move(times[1]), std::move(times[2]), std::move(times[3]),
            std::move(times[4])};
}

// Before each measurement, outside the timing, the folder gets the unknown
// executables back and loses its backups. They are the payloads with their
// last byte changed: the look reads them to the end before it knows, the
// worst case.
SwitchFigures measureSwitchOverUnknown(int runs)
{
    const std::wstring folder = tempFolder(L"kestrune-bench-unknown");
    kestrune::GameFolder = folder;
    RecordingPrompts prompts;
    const RawPayloads raw = rawPayloads();
    const std::wstring client = folder + L"\\ET.exe", server = folder + L"\\ETDED.exe";
    std::vector<std::byte> unknown[2];
    for (int f = 0; f < 2; ++f) {
        unknown[f].assign(raw[0][f].data, raw[0][f].data + raw[0][f].size);
        unknown[f].back() ^= std::byte{1};
    }
    auto prepare = [&] {
        for (const wchar_t* name : {L"ET.exe.bak", L"ETDED.exe.bak"})
            ::DeleteFileW((folder + L"\\" + name).c_str());
        writeInPlace({unknown[0].data(), static_cast<DWORD>(unknown[0].size())}, client);
        writeInPlace({unknown[1].data(), static_cast<DWORD>(unknown[1].size())}, server);
    };
    int round = 0;
    auto timed = [&](auto&& install) {
        return [&, install]() -> std::optional<double> {
            const int v = round++ % 2;
            prepare();
            const double start = now();
            install(v);
            const double elapsed = now() - start;
            verifyInstalled(folder, raw[v][0], raw[v][1]);
            return elapsed;
        };
    };
    WholeJobWriter wholeJob;
    bool keptAll = true;
    const std::vector<Side> sides = {
        timed([&](int v) { kestrune::installVersion(kVersions[v].isA, kestrune::GameFolder, prompts); }),
        timed([&](int v) {
            const FolderMutex oneAtATime(folder);
            keptAll &= wholeJob.replace(raw[v][0], client, knownOf(raw, 0));
            keptAll &= wholeJob.replace(raw[v][1], server, knownOf(raw, 1));
        }),
        timed([&](int v) {
            keptAll &= wholeJob.replace(raw[v][0], client, knownOf(raw, 0));
            keptAll &= wholeJob.replace(raw[v][1], server, knownOf(raw, 1));
        }),
    };
    std::vector<std::vector<double>> times = interleave(sides, runs, kWarmUp);
    const std::wstring kept = L"\r\rAnciens fichiers conservés : ET.exe.bak, ETDED.exe.bak";
    for (const std::wstring& message : prompts.messages) {
        if (message.size() < kept.size() ||
            message.compare(message.size() - kept.size(), kept.size(), kept) != 0)
            die(L"installVersion did not keep the unknown files");
    }
    if (!keptAll)
        die(L"the whole-job reference took an unknown file for a payload");
    kestrune::GameFolder.clear();
    removeFolder(folder);
    return {std::move(times[0]), std::move(times[1]), std::move(times[2]), {}, {}};
}

// The look the window takes once it shows, the longest case: ET.exe is read
// against both clients, ETDED.exe to its end.
std::vector<double> measureLook(int runs)
{
    const std::wstring folder = tempFolder(L"kestrune-bench-look");
    writeInPlace(rawPayload(L"ET_B"), folder + L"\\ET.exe");
    writeInPlace(rawPayload(L"ETDED_B"), folder + L"\\ETDED.exe");
    std::vector<double> times;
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
