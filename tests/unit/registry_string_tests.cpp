// A string value of the registry, read through the stored folder's: taken
// as stored up to its first NUL, with or without a terminating one, an
// expandable string unexpanded, and a value of any other type refused with
// the registry's text.
#include "folder/game_folder.h"
#include "support.h"
#include "unit/folder_fixture.h"

#include <gtest/gtest.h>

namespace kestrune::test {
namespace {

TEST_F(GameFolderTest, LoadTakesStringsAsStored)
{
    struct Case {
        DWORD type;
        std::wstring data;  // written with its size, embedded NULs included
        std::wstring expected;
    };
    const Case cases[] = {
        {REG_SZ, std::wstring(L"", 1), L""},
        {REG_SZ, L"", L""},  // zero bytes: present but empty
        {REG_SZ, std::wstring(L"C:\\ET\0D:\\Autre\0", 15), L"C:\\ET"},
        {REG_SZ, L"C:\\Sans fin", L"C:\\Sans fin"},  // no terminating NUL stored
        // Absolute even unexpanded, as a stored folder must be to count.
        {REG_EXPAND_SZ, std::wstring(L"C:\\%ProgramFiles%\\ET", 21), L"C:\\%ProgramFiles%\\ET"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.data));
        setRawGameFolderValue(c.type, c.data.data(), static_cast<DWORD>(c.data.size() * sizeof(wchar_t)));
        GameFolder = L"stale";
        loadGameFolder();
        EXPECT_EQ(GameFolder, c.expected);
    }
}

TEST_F(GameFolderTest, LoadRejectsOtherValueTypes)
{
    const DWORD number = 42;
    const unsigned char binary[] = {'C', 0, ':', 0, 0, 0};
    setRawGameFolderValue(REG_DWORD, &number, sizeof number);
    EXPECT_EQ(failureOf(loadGameFolder), L"Type de données incorrect pour 'et_pos'");
    EXPECT_TRUE(GameFolder.empty());

    setRawGameFolderValue(REG_BINARY, binary, sizeof binary);
    EXPECT_EQ(failureOf(loadGameFolder), L"Type de données incorrect pour 'et_pos'");
    EXPECT_TRUE(GameFolder.empty());
}

}  // namespace
}  // namespace kestrune::test
