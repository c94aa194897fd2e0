// The one way a window class is registered: a class registered again, by a
// second window of the same kind, is the same class and no failure.
#include "messages/window_class.h"

#include "unique.h"

#include <gtest/gtest.h>

namespace kestrune::test {
namespace {

TEST(WindowClassTest, ASecondRegistrationIsTheSameClass)
{
    constexpr wchar_t kClass[] = L"kestrune window class test";
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    for (int registration = 1; registration <= 2; ++registration)
        ASSERT_NO_THROW(registerWindowClass(instance, kClass, ::DefWindowProcW)) << registration;
    const unique_hwnd window(::CreateWindowExW(0, kClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                               nullptr, instance, nullptr));
    EXPECT_TRUE(window);
}

}  // namespace
}  // namespace kestrune::test
