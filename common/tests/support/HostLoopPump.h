#pragma once
// Tests play the host: the test's thread is the main thread and pumps the
// process-wide HostLoop while the work under test runs on another thread.
#include <atomic>
#include <chrono>
#include <memory>
#include <future>
#include <utility>

#include "Platform/HostLoop.h"

namespace korvex::test {

// Generous: a pump that ends by its bound has failed its test.
constexpr std::chrono::milliseconds kPumpBound{20000};

// Runs the work on a new thread while this thread pumps the loop; the work's
// answer. The work wakes the loop when it is done, which posts nothing else.
template <typename Work>
auto PumpWhile(Work work)
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto future = std::async(std::launch::async, [work = std::move(work), done]() mutable {
        struct WakeTheLoop {
            std::shared_ptr<std::atomic<bool>> done;
            ~WakeTheLoop()
            {
                done->store(true);
                Platform::HostLoop::PostCall([]() {});
            }
        } wake{done};
        return work();
    });
    Platform::HostLoop::RunUntil([&done]() { return done->load(); }, kPumpBound);
    return future.get();
}

// Pumps until the condition holds or the bound passes; the condition's last answer.
template <typename Condition>
bool PumpUntil(Condition condition)
{
    return Platform::HostLoop::RunUntil(condition, kPumpBound);
}

} // namespace korvex::test
