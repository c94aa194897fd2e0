// The wait that goes on dispatching the thread's messages: which messages
// wake it on each Windows, and input already in the queue, seen but not yet
// taken, wakes it too.
#include "messages/message_wait.h"

#include "unique.h"
#include "wait_bounds.h"

#include <gtest/gtest.h>

#include <thread>

namespace kestrune::test {
namespace {

constexpr DWORD kTouch = 0x0800;    // QS_TOUCH of Windows 8's headers
constexpr DWORD kPointer = 0x1000;  // QS_POINTER

// Windows 7 and older refuse the wait with the touch and pen bits; from 8
// on a tap or a pen wakes it, as every other message does.
TEST(MessageWaitTest, TouchAndPenWakeTheWaitFromWindows8On)
{
    struct Case {
        const char* windows;
        DWORD major;
        DWORD minor;
        bool touchAndPen;
    };
    const Case cases[] = {
        {"Vista", 6, 0, false}, {"7", 6, 1, false}, {"8", 6, 2, true},
        {"8.1", 6, 3, true},    {"10", 10, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windows);
        const DWORD mask = messageWakeMask(c.major, c.minor);
        EXPECT_EQ(mask & QS_ALLINPUT, static_cast<DWORD>(QS_ALLINPUT));
        EXPECT_EQ(mask & ~static_cast<DWORD>(QS_ALLINPUT),
                  c.touchAndPen ? kTouch | kPointer : 0u);
    }
}

// Sets its event when it gets WM_APP.
LRESULT CALLBACK setsEventOnApp(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_APP)
        ::SetEvent(reinterpret_cast<HANDLE>(::GetWindowLongPtrW(window, GWLP_USERDATA)));
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// A message already posted, which a look at the queue has marked as seen
// (as a dialog's loop or Windows' own look does), is dispatched by the wait:
// it does not sleep until some newer message comes. Should it sleep, another
// thread ends the wait once the bound has passed, and the test fails.
TEST(MessageWaitTest, MessageSeenButNotTakenIsDispatched)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = setsEventOnApp;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"kestrune-message-wait-test";
    ASSERT_TRUE(::RegisterClassExW(&windowClass));
    const HWND window = ::CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0,
                                          HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr);
    ASSERT_TRUE(window);
    const unique_handle dispatched(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(dispatched.get()));
    const unique_handle ended(::CreateEventW(nullptr, TRUE, FALSE, nullptr));

    ASSERT_TRUE(::PostMessageW(window, WM_APP, 0, 0));
    ::GetQueueStatus(QS_ALLINPUT);  // the posted message is now seen, not new
    bool rescued = false;
    std::thread watchdog([&] {
        rescued = ::WaitForSingleObject(dispatched.get(), bounds::kStepMs) != WAIT_OBJECT_0;
        ::SetEvent(ended.get());
    });
    waitDispatchingMessages(ended.get());
    watchdog.join();
    EXPECT_FALSE(rescued) << "the posted message waited for a newer one";
    ::DestroyWindow(window);
    ::UnregisterClassW(windowClass.lpszClassName, windowClass.hInstance);
}

}  // namespace
}  // namespace kestrune::test
