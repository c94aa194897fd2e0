// What ends a windowed program when something that should never happen
// does: at once, with a code of its own, and no box.
#include "exit_code.h"
#include "support.h"
#include "wait_bounds.h"

#include <gtest/gtest.h>

namespace kestrune::test {
namespace {

// terminate or abort, in a windowed program: no box waits for a click (the C
// runtime's abort would show one), and the exit code is none of the answers
// 0 to 6, nor abort's own 3, which reads as "not configured".
TEST(InternalFailureTest, EndsAtOnceWithItsOwnCode)
{
    for (const wchar_t* how : {L"terminate", L"abort", L"noexcept"}) {
        SCOPED_TRACE(narrow(how));
        const unique_handle process = startProcess(
            L"\"" + moduleDir() + L"\\internal_failure_probe.exe\" " + how, nullptr, nullptr);
        const bool ended = ::WaitForSingleObject(process.get(), bounds::kStepMs) == WAIT_OBJECT_0;
        if (!ended)
            ::TerminateProcess(process.get(), 1);
        ASSERT_TRUE(ended) << "waits for somebody";
        DWORD code = 0;
        ASSERT_TRUE(::GetExitCodeProcess(process.get(), &code));
        EXPECT_EQ(code, exit_code::kInternalFailure);
        EXPECT_GT(code, 6u);
    }
}

}  // namespace
}  // namespace kestrune::test
