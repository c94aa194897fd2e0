// Failures: each keeps the file and line it was thrown from, whichever way it
// was thrown (a failed call checked, a file that cannot be made, a failure of
// our own), for logs and test reports; the player reads the text alone.
#include "boxes.h"
#include "error.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace kestrune::test {
namespace {

TEST(ErrorTest, FailureKeepsWhereItWasThrownForReportsAndNeverForThePlayer)
{
    unsigned line = 0;  // set by each thrower on the line it throws from
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"throwLastErrorIf", [&] { line = __LINE__, throwLastErrorIf(true); }},
        {"throwCannotCreate",
         [&] { line = __LINE__, throwCannotCreate(L"ET.exe", ERROR_ACCESS_DENIED); }},
        {"an inherited constructor", [&] { line = __LINE__; throw FileInUse(L"ET.exe"); }},
    };
    for (const auto& [how, thrower] : cases) {
        try {
            thrower();
            ADD_FAILURE() << how << " threw nothing";
        } catch (const Error& error) {
            EXPECT_EQ(error.where().line(), line) << how;
            const std::string what = error.what();
            EXPECT_TRUE(what.ends_with("error_tests.cpp:" + std::to_string(line) + "]"))
                << how << ": " << what;
            EXPECT_EQ(Boxes::failureText(error), error.message()) << how;
            EXPECT_EQ(error.message().find(L"error_tests"), std::wstring::npos) << how;
        }
    }
}

}  // namespace
}  // namespace kestrune::test
