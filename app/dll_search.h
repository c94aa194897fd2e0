#pragma once

namespace kestrune {

// From here on, every DLL loaded by name comes from System32 only: never one
// dropped beside the program (in Downloads, say), even when it runs as
// administrator.
void loadDllsFromSystem32Only();

}  // namespace kestrune
