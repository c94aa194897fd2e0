// The settings key under the name app/window/Unit1.cpp includes it by: the
// key, and the reading and writing of its values, are in
// settings/settings_key.h.
#pragma once

#include "settings/settings_key.h"
