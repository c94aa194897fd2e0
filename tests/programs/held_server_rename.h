// What the test of the session's end shares with session_end_probe: the
// events that say the probe's rename of the server is held, and let it go on.
#pragma once

namespace kestrune::test {

// Set by the probe as its rename onto ETDED.exe begins: the client is in
// place, the pair mixed.
inline constexpr wchar_t kServerRenameHeld[] = L"kestrune-test-server-rename-held";
// Set by the test once it has seen the pair mixed; until then, the probe's
// rename onto ETDED.exe waits.
inline constexpr wchar_t kServerRenameReleased[] = L"kestrune-test-server-rename-released";

}  // namespace kestrune::test
