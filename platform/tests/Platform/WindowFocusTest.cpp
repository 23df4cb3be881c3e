/*
 * Checks how foreground changes reach listeners: SetForeground updates the state at once from the
 * calling thread, while listeners hear of it later, when the main thread drains the host loop.
 */
#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

#include "Platform/HostLoop.h"
#include "Platform/WindowFocus.h"
#include "support/ScopedMainThread.h"

using namespace Platform;

TEST(WindowFocus, ListenersHearEachChangeOnTheMainThreadWithItsOwner)
{
    const korvex::test::ScopedMainThread mainThread;
    const WindowHandle main = WindowTable::CreateTopLevelWindow("HostMain", "Host");
    std::vector<std::pair<WindowHandle, bool>> heard;
    // Stays true only if each delivery runs on the main thread; one wrong call turns it false for
    // good.
    bool onMainThread = true;
    const std::uint64_t id = WindowFocus::AddListener([&](WindowHandle window, bool own) {
        heard.emplace_back(window, own);
        onMainThread = onMainThread && HostLoop::IsMainThread();
    });

    // The changes come from another thread, and the join makes both complete before anything is
    // checked.
    std::thread other([main]() {
        WindowFocus::SetForeground(main);
        WindowFocus::SetForeground(WindowFocus::OtherProcessWindow);
    });
    other.join();
    EXPECT_EQ(WindowFocus::Foreground(), WindowFocus::OtherProcessWindow);
    EXPECT_TRUE(heard.empty()) << "delivered before the loop ran";
    HostLoop::Drain();
    EXPECT_TRUE(onMainThread);
    // Both changes arrive in order; the second does not replace the first while they wait.
    EXPECT_EQ(heard, (std::vector<std::pair<WindowHandle, bool>>{{main, true}, {WindowFocus::OtherProcessWindow, false}}));

    WindowFocus::RemoveListener(id);
    // With the listener removed the foreground still changes, but the count stays at 2.
    WindowFocus::SetForeground(main);
    HostLoop::Drain();
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_EQ(WindowFocus::Foreground(), main);
    WindowTable::Destroy(main);
    EXPECT_FALSE(WindowFocus::IsOwnWindow(main));
}
