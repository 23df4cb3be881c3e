/*
 * Checks that a captured call stack holds the right return addresses and that turning one frame
 * into function, file, line and ownership gives stable answers. Most tests take a backtrace
 * through one exported helper, whose known name and file serve as the expected result, then pass
 * frame indexes to the decorator and compare its output parameters. Empty captures, rejected
 * indexes and repeated lookups are covered as well.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Diagnostics/Backtrace.h"
#include "Library/DLLExport.h"

// Exported and never inlined, so that its frame is its own and carries its name.
DLLExport __attribute__((noinline)) DebugUtils::Backtrace KorvexBacktraceTestCapture(int framesToSkip)
{
    DebugUtils::Backtrace backtrace(framesToSkip);
    asm volatile("" ::: "memory"); // keeps the call from becoming a tail call
    return backtrace;
}

namespace {

// The defaults for address, line and ownCode equal what the decorator must write for an index it
// rejects.
struct Frame {
    bool resolved = false;
    void* address = nullptr;
    std::wstring file;
    std::wstring function;
    int line = -1;
    bool ownCode = false;
};

Frame Decorate(const DebugUtils::Backtrace& backtrace, int index)
{
    Frame frame;
    frame.resolved = DebugUtils::BacktraceDecorator::GetDecoratedFrame(backtrace, index, frame.address, frame.file,
        frame.function, frame.line, frame.ownCode);
    return frame;
}

TEST(Backtrace, NegativeSkipCapturesNothing)
{
    DebugUtils::Backtrace backtrace(-1);
    EXPECT_EQ(backtrace.Count(), 0);
    // An empty capture hashes to all ones, not to the 0 that a sum over no frames would give.
    EXPECT_EQ(backtrace.Hash(), 0xFFFFFFFFu);
    EXPECT_EQ(backtrace.Frame(0), nullptr);
}

TEST(Backtrace, HashAddsUpTheCapturedAddresses)
{
    DebugUtils::Backtrace backtrace = KorvexBacktraceTestCapture(1);
    ASSERT_GT(backtrace.Count(), 0);
    EXPECT_LE(backtrace.Count(), DebugUtils::Backtrace::MaxFrames);
    // The sum wraps at 32 bits and takes only the low half of a 64-bit address: 0x7f0000001000
    // adds 0x1000, and 0xFFFFFFFF plus 2 becomes 1.
    uint32_t sum = 0;
    for (int i = 0; i < backtrace.Count(); ++i)
        sum += static_cast<uint32_t>(reinterpret_cast<uintptr_t>(backtrace.Frame(i)));
    EXPECT_EQ(backtrace.Hash(), sum);
}

TEST(Backtrace, SkipCountsFromTheCaptureItself)
{
    // Frame 0 of a capture that skips nothing is the capture; skipping one frame
    // starts at the function that made the capture.
    DebugUtils::Backtrace all = KorvexBacktraceTestCapture(0);
    DebugUtils::Backtrace fromCaller = KorvexBacktraceTestCapture(1);
    Frame capture = Decorate(all, 0);
    ASSERT_TRUE(capture.resolved);
    EXPECT_NE(capture.function.find(L"DebugUtils::Backtrace::Backtrace"), std::wstring::npos) << capture.function;
    EXPECT_EQ(capture.file, L"Backtrace.cpp");

    Frame caller = Decorate(fromCaller, 0);
    ASSERT_TRUE(caller.resolved);
    EXPECT_NE(caller.function.find(L"KorvexBacktraceTestCapture"), std::wstring::npos) << caller.function;
    EXPECT_EQ(caller.file, L"BacktraceTest.cpp");
    // Only the sign is checked, so edits that move the helper within the file don't break the
    // test.
    EXPECT_GT(caller.line, 0);
    EXPECT_TRUE(caller.ownCode);
    EXPECT_EQ(caller.address, fromCaller.Frame(0));
}

TEST(Backtrace, DecoratingAnIndexOutsideTheFramesGivesNothing)
{
    DebugUtils::Backtrace backtrace = KorvexBacktraceTestCapture(1);
    // One below the range, one just past the last captured frame, and one beyond the capacity
    // however many frames were captured.
    for (int index : {-1, backtrace.Count(), DebugUtils::Backtrace::MaxFrames + 5}) {
        SCOPED_TRACE(index);
        Frame frame;
        // Every output starts with a stale value, because with fresh defaults the checks would
        // also pass if the decorator wrote nothing.
        frame.address = &frame;
        frame.file = L"stale";
        frame.function = L"stale";
        frame.line = 7;
        frame.ownCode = true;
        frame.resolved = DebugUtils::BacktraceDecorator::GetDecoratedFrame(backtrace, index, frame.address, frame.file,
            frame.function, frame.line, frame.ownCode);
        EXPECT_FALSE(frame.resolved);
        EXPECT_EQ(frame.address, nullptr);
        EXPECT_TRUE(frame.file.empty());
        EXPECT_TRUE(frame.function.empty());
        EXPECT_EQ(frame.line, -1);
        EXPECT_FALSE(frame.ownCode);
    }
}

TEST(Backtrace, AFrameDecoratedAgainGetsTheSameAnswer)
{
    // The second round is answered from what the first one found, frame by frame;
    // the two captures share their outer frames and differ in the first ones.
    const DebugUtils::Backtrace captures[] = {KorvexBacktraceTestCapture(0), KorvexBacktraceTestCapture(1)};
    std::vector<Frame> first;
    for (const DebugUtils::Backtrace& backtrace : captures)
        for (int i = 0; i < backtrace.Count(); ++i)
            first.push_back(Decorate(backtrace, i));
    // An empty list would make the modulo below divide by zero.
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first.front().resolved);
    size_t at = 0;
    for (int round = 0; round < 2; ++round)
        for (const DebugUtils::Backtrace& backtrace : captures)
            for (int i = 0; i < backtrace.Count(); ++i) {
                const Frame again = Decorate(backtrace, i);
                // The index runs on through both rounds: with captures of 12 and 11 frames, the
                // value 23 wraps to entry 0 as round two begins. The loops must therefore visit
                // frames in the order that filled the list.
                const Frame& before = first[at++ % first.size()];
                SCOPED_TRACE(i);
                EXPECT_EQ(again.resolved, before.resolved);
                EXPECT_EQ(again.address, before.address);
                EXPECT_EQ(again.function, before.function);
                EXPECT_EQ(again.file, before.file);
                EXPECT_EQ(again.line, before.line);
                EXPECT_EQ(again.ownCode, before.ownCode);
            }
}

TEST(Backtrace, FramesOutsideTheSuiteAreNotOwnCode)
{
    // The outermost frames belong to the C library's program start.
    DebugUtils::Backtrace backtrace = KorvexBacktraceTestCapture(1);
    // Without this flag the test would pass even if no start-up frame were ever resolved.
    bool sawForeign = false;
    for (int i = 0; i < backtrace.Count(); ++i) {
        Frame frame = Decorate(backtrace, i);
        if (frame.resolved && frame.function.find(L"__libc_start_main") != std::wstring::npos) {
            EXPECT_FALSE(frame.ownCode);
            sawForeign = true;
        }
    }
    EXPECT_TRUE(sawForeign);
}

} // namespace
