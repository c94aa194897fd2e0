// What the tests of the stored folder and of the first start share: the
// settings key removed before and after each test (GameFolderTest), and the
// game where its installer put it, with a folder that lacks it
// (FindGameTest). GoogleTest wants one fixture class per suite: they live
// here, once, and not in an unnamed namespace.
#pragma once

#include "folder/game_folder.h"
#include "support.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace kestrune::test {

// The settings key removed before and after, and no folder in memory.
class GameFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        deleteSettings();
        GameFolder.clear();
    }
    void TearDown() override { deleteSettings(); }
};

// No installer's key in either view, the settings key removed before and
// after, and a folder holding ET.exe for a key to name, beside one without.
class FindGameTest : public ::testing::Test {
protected:
    ScratchDir installed{L"kestrune-installe"};  // where the installer's key points
    ScratchDir empty{L"kestrune-sans-jeu"};      // a folder without ET.exe

    void SetUp() override
    {
        deleteSettings();
        GameFolder.clear();
        GameInstallerKey::remove(KEY_WOW64_32KEY);
        GameInstallerKey::remove(KEY_WOW64_64KEY);
        writeFile(installed / L"ET.exe", filler(100, 0xE7));
    }
    void TearDown() override
    {
        deleteSettings();
        GameFolder.clear();
    }
};

}  // namespace kestrune::test
