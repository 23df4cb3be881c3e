// The watch of descriptors that the HTTP server's parking thread waits on, with
// the end-of-input check it makes of a connection whose client hung up.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

#include "Platform/ReadinessWatch.h"
#include "Platform/TcpSockets.h"
#include "Platform/WakeSignal.h"

namespace {

using Ready = Platform::ReadinessWatch::Ready;

// What a wait reported, as (key, hung up) pairs in key order.
std::vector<std::pair<uint64_t, bool>> Wait(Platform::ReadinessWatch& watch, int timeoutMs)
{
    std::vector<Ready> ready;
    const int count = watch.Wait(ready, timeoutMs);
    EXPECT_EQ(count, static_cast<int>(ready.size()));
    std::vector<std::pair<uint64_t, bool>> seen;
    for (const Ready& entry : ready)
        seen.emplace_back(entry.key, entry.hungUp);
    std::sort(seen.begin(), seen.end());
    return seen;
}

using Seen = std::vector<std::pair<uint64_t, bool>>;

TEST(ReadinessWatch, TellsWhichDescriptorsAreReadyAndWhichHungUp)
{
    int quiet[2];
    int spoken[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, quiet), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, spoken), 0);
    Platform::WakeSignal wake;
    Platform::ReadinessWatch watch;
    ASSERT_TRUE(watch.Add(quiet[0], 1));
    ASSERT_TRUE(watch.Add(spoken[0], 2));
    ASSERT_TRUE(watch.Add(wake.Descriptor(), 3));
    EXPECT_FALSE(watch.Add(spoken[0], 4)); // watched already
    EXPECT_EQ(Wait(watch, 0), Seen());

    ASSERT_EQ(write(spoken[1], "x", 1), 1);
    wake.Raise();
    wake.Raise();
    EXPECT_EQ(Wait(watch, 1000), Seen({{2, false}, {3, false}}));

    // A cleared signal is quiet again however often it was raised; a closed peer
    // counts as ready, and says that it hung up.
    wake.Clear();
    close(quiet[1]);
    EXPECT_EQ(Wait(watch, 1000), Seen({{1, true}, {2, false}}));
    // A peer that closed after its last bytes hung up too; the connection ends
    // only once they are read.
    close(spoken[1]);
    EXPECT_EQ(Wait(watch, 1000), Seen({{1, true}, {2, true}}));
    EXPECT_TRUE(Platform::TcpEndedWithoutInput(quiet[0]));
    EXPECT_FALSE(Platform::TcpEndedWithoutInput(spoken[0]));
    char byte = 0;
    ASSERT_EQ(read(spoken[0], &byte, 1), 1);
    EXPECT_TRUE(Platform::TcpEndedWithoutInput(spoken[0]));

    // A removed descriptor is no longer reported, however ready it is.
    watch.Remove(quiet[0]);
    watch.Remove(spoken[0]);
    watch.Remove(spoken[0]); // not watched: nothing happens
    EXPECT_EQ(Wait(watch, 0), Seen());
    for (int descriptor : { quiet[0], spoken[0] })
        close(descriptor);
}

TEST(ReadinessWatch, ADescriptorAddedWhileAnotherThreadWaitsEndsThatWait)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    ASSERT_EQ(write(pair[1], "x", 1), 1);
    Platform::ReadinessWatch watch;
    std::thread adder([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        watch.Add(pair[0], 7);
    });
    // Ready before it was added: the wait sees it once it is.
    EXPECT_EQ(Wait(watch, 10000), Seen({{7, false}}));
    adder.join();
    close(pair[0]);
    close(pair[1]);
}

} // namespace
