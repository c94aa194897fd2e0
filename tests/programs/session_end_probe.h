// What the tests of the session's end share with session_end_probe: the
// moments of a switch that the probe holds, each only when the test made its
// events before starting it, and how the probe tells where and when the
// reason to wait is given (Wine keeps none).
#pragma once

#include <windows.h>

#include <string>

namespace kestrune::test {

// One moment of the switch held: the probe sets `held` as it comes there and
// goes on once the test sets `released` (or after a bound far beyond any
// test's, so that a probe no test releases still ends).
struct HeldMoment {
    const wchar_t* held;
    const wchar_t* released;
};

// The first pause between two tries on a file held by another program (the
// test holds ET.exe): the switch waits before its first change.
inline constexpr HeldMoment kFirstPause{L"kestrune-test-first-pause-held",
                                        L"kestrune-test-first-pause-released"};

// The first write of a temporary file: before the first change, the
// preparation under way. Once released, that write and every later one are
// slow (kSlowWriteMs), as on a share.
inline constexpr HeldMoment kTemporaryWrite{L"kestrune-test-temporary-write-held",
                                            L"kestrune-test-temporary-write-released"};
inline constexpr DWORD kSlowWriteMs = 2000;
// Set by the probe as a second temporary write begins.
inline constexpr wchar_t kSecondWriteBegun[] = L"kestrune-test-second-write-begun";

// The first try of the rename onto ET.exe, the switch's first change:
// once released it is refused as a hold (nothing changed), and the next try
// goes through.
inline constexpr HeldMoment kClientRename{L"kestrune-test-client-rename-held",
                                          L"kestrune-test-client-rename-released"};

// The rename onto ETDED.exe, the switch's second change: the client is in
// place, the pair mixed. Once released it takes two seconds more, as on a
// share whose server takes that long to refuse it, and fails.
inline constexpr HeldMoment kServerRename{L"kestrune-test-server-rename-held",
                                          L"kestrune-test-server-rename-released"};

// Set while the probe's reason to wait is given, as Windows keeps it: on a
// top-level window of the probe, by the thread that made the window. One
// event per probe, by its process id.
inline std::wstring reasonGivenEventName(DWORD processId)
{
    return L"kestrune-test-reason-given-" + std::to_wstring(processId);
}

}  // namespace kestrune::test
