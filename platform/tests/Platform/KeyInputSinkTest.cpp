/*
 * Checks where sent key inputs go: to the installed KeyInputSink, or to the report log when there
 * is none. Both receive them during Send itself, so the tests look at the results without draining
 * the queue. Send also queues each input for the keyboard's listeners, which is why each test ends
 * with ForgetSentInputs.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/HostLoop.h"
#include "Platform/KeyInputSink.h"
#include "Platform/Keyboard.h"
#include "Platform/UserInterface.h"
#include "support/ScopedMainThread.h"

using namespace Platform;

namespace {

class Recorder : public KeyInputSink {
public:
    void Deliver(const KeyInput& input) override { received.push_back(input); }
    std::vector<KeyInput> received;
};

std::vector<std::string> g_keyReports;

void Remember(const char*, const std::string& line)
{
    g_keyReports.push_back(line);
}

// The keyboard's listeners hear each input through the main-thread queue: what
// these tests sent is handled here, so that no later test hears it.
void ForgetSentInputs()
{
    // Drain works only on the main thread, and these tests have none of their own.
    const korvex::test::ScopedMainThread mainThread;
    HostLoop::Drain();
    Keyboard::Reset();
}

} // namespace

TEST(KeyInputSink, AnInstalledSinkReceivesEveryInputInOrderUntilItIsRemoved)
{
    Keyboard::Reset();
    auto recorder = std::make_shared<Recorder>();
    // SetKeyInputSink answers the sink it replaces: none here, the recorder on removal below. A
    // sink left behind by another test would fail this line.
    EXPECT_EQ(SetKeyInputSink(recorder), nullptr);
    Keyboard::Send({{Keyboard::Control, true}, {'F', true}, {'F', false}, {Keyboard::Control, false}});
    ASSERT_EQ(recorder->received.size(), 4u);
    EXPECT_EQ(recorder->received[1].virtualKey, unsigned('F'));
    EXPECT_FALSE(recorder->received[3].down);
    EXPECT_EQ(SetKeyInputSink(nullptr), recorder);
    Keyboard::Send({{'T', true}});
    EXPECT_EQ(recorder->received.size(), 4u) << "removed sinks hear nothing";
    ForgetSentInputs();
}

TEST(KeyInputSink, WithoutASinkEachInputIsReported)
{
    g_keyReports.clear();
    SetReportLog(&Remember);
    Keyboard::Send({{Keyboard::Control, true}, {Keyboard::Control, false}});
    ClearReportLog(&Remember);
    // Keyboard::Control is key code 17, and each press or release gets a line of its own.
    EXPECT_EQ(g_keyReports, (std::vector<std::string>{"key input 17 down (no window receives it)",
                             "key input 17 up (no window receives it)"}));
    ForgetSentInputs();
}
