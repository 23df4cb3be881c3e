/*
 * Checks that the keyboard has two views of a key: its state, which changes within Send or
 * SetDown, and the listeners, which hear of sent inputs later through the HostLoop queue. The
 * state is shared by the whole process, so each test starts with Reset.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Platform/HostLoop.h"
#include "Platform/Keyboard.h"
#include "support/ScopedMainThread.h"

using namespace Platform;

TEST(Keyboard, SentInputChangesTheStateAtOnceAndReachesListenersInOrder)
{
    const korvex::test::ScopedMainThread mainThread;
    Keyboard::Reset();
    std::vector<unsigned> heard;
    const std::uint64_t id = Keyboard::AddListener([&heard](const KeyInput& input) {
        // Packs key and direction into one number: Control (17) pressed is 171, 'F' (70) pressed
        // is 701 and released 700.
        heard.push_back(input.virtualKey * 10 + (input.down ? 1 : 0));
    });
    Keyboard::Send({{Keyboard::Control, true}, {'F', true}});
    EXPECT_TRUE(Keyboard::IsDown(Keyboard::Control));
    EXPECT_TRUE(Keyboard::IsDown('F'));
    Keyboard::Send({{'F', false}, {Keyboard::Control, false}});
    EXPECT_FALSE(Keyboard::IsDown(Keyboard::Control));
    HostLoop::Drain();
    EXPECT_EQ(heard, (std::vector<unsigned>{171, 701, 700, 170}));
    EXPECT_EQ(Keyboard::SentInputs().size(), 4u);
    // The listener writes to the local vector heard, so it must go before the test ends.
    Keyboard::RemoveListener(id);
}

TEST(Keyboard, HeldKeysAreReadWithoutInput)
{
    Keyboard::Reset();
    Keyboard::SetDown(Keyboard::Shift, true);
    Keyboard::SetDown(Keyboard::Control, true);
    EXPECT_TRUE(Keyboard::IsDown(Keyboard::Shift) && Keyboard::IsDown(Keyboard::Control));
    EXPECT_TRUE(Keyboard::SentInputs().empty());
    Keyboard::Reset();
    EXPECT_FALSE(Keyboard::IsDown(Keyboard::Shift));
}
