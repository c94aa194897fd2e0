// The settings key: reading the setting writes nothing, and the window's
// start alone makes the key, empty.
#include "folder/game_folder.h"
#include "settings/settings_key.h"
#include "support.h"
#include "unit/folder_fixture.h"

#include <gtest/gtest.h>

namespace kestrune::test {
namespace {

// Reading the setting writes nothing: only the window's start makes the key.
TEST_F(GameFolderTest, LoadingCreatesNothingTheWindowsStartCreatesTheKey)
{
    ASSERT_FALSE(settingsKeyExists());
    loadGameFolder();
    EXPECT_TRUE(GameFolder.empty());
    EXPECT_FALSE(settingsKeyExists());

    ensureSettingsKey();
    ASSERT_TRUE(settingsKeyExists());
    unique_hkey key;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, key.put()), ERROR_SUCCESS);
    DWORD values = 99;
    DWORD subkeys = 99;
    ASSERT_EQ(::RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                                 &values, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(values, 0u);
    EXPECT_EQ(subkeys, 0u);
}

}  // namespace
}  // namespace kestrune::test
