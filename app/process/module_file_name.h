// The full path of our own executable: the elevated copy is started from it,
// and the application's title is made from its name.
#pragma once

#include <string>

namespace kestrune {

// However long the path, unlike a MAX_PATH buffer.
std::wstring moduleFileName();

}  // namespace kestrune
