// A box's text written out for a script: as lines.
#include "command_line/standard_output.h"
#include "support.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace kestrune::test {
namespace {

// A box's line breaks are bare carriage returns; a script reads lines.
TEST(StandardOutputTest, BoxTextBecomesLines)
{
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"A", L"A\r\n"},
        {L"", L"\r\n"},
        {L"un\rdeux", L"un\r\ndeux\r\n"},
        {L"un\r\rdeux", L"un\r\n\r\ndeux\r\n"},
        {L"un\r\ndeux", L"un\r\ndeux\r\n"},  // already a line break
        {L"fin\r", L"fin\r\n"},
        {L"fin\r\n", L"fin\r\n"},
        {L"\r\r\n\r", L"\r\n\r\n\r\n"},
    };
    for (const auto& [box, lines] : cases)
        EXPECT_EQ(asLines(box), lines) << narrow(box);
}

}  // namespace
}  // namespace kestrune::test
