/*
 * Keeps the host alive while the main thread waits, and lets the host pump the library's queue
 * itself. MainThreadPump asks the idle function once and keeps its answer, which decides whether
 * Round sleeps and calls the host or handles the queue through HostLoop. A quit request ends a
 * queue round early.
 */
#include "Flat/FlatMessageLoop.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "Flat/FlatBorder.h"
#include "Platform/HostLoop.h"

namespace Flat {
namespace {

std::atomic<KXIdleFunction> g_idle{nullptr};

constexpr auto RoundLength = std::chrono::milliseconds(10);

} // namespace

void SetIdleFunction(KXIdleFunction idle)
{
    if (idle != nullptr)
        g_idle.store(idle);
}

KXIdleFunction IdleFunction()
{
    return g_idle.load();
}

bool IsMainThread()
{
    return Platform::HostLoop::IsMainThread();
}

bool IsQuitRequested()
{
    return Platform::HostLoop::IsQuitRequested();
}

MainThreadPump::MainThreadPump() : m_useIdle(false)
{
    // Without an idle function m_useIdle stays false and the queue is used.
    if (KXIdleFunction idle = IdleFunction())
        m_useIdle = CallHost(idle);
}

void MainThreadPump::IdleRound()
{
    std::this_thread::sleep_for(RoundLength);
    // The answer is ignored here, as the mode was fixed by the constructor.
    if (KXIdleFunction idle = IdleFunction())
        CallHost(idle);
}

void MainThreadPump::QueueRound(bool (*done)(void*), void* context)
{
    Platform::HostLoop::RunUntil([done, context]() { return IsQuitRequested() || done(context); }, RoundLength);
}

} // namespace Flat

int KXMessageLoop_Pump(int milliseconds)
{
    return Flat::Guard("KXMessageLoop_Pump", Flat::FailedInt, [milliseconds]() {
        if (!Flat::IsMainThread())
            return Flat::FailedInt;
        // A quit already pending is consumed here, before any queue entry is handled.
        if (Platform::HostLoop::TakeQuit())
            return static_cast<int>(KXCompletionNotCompleted);
        // The second call of `done` comes after the wait for new entries.
        bool waited = false;
        Platform::HostLoop::RunUntil(
            [&waited]() {
                // First call: false, so the loop waits unless a quit is pending. Second call:
                // true, so it ends.
                const bool second = waited;
                waited = true;
                return second || Flat::IsQuitRequested();
            },
            std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0));
        return Platform::HostLoop::TakeQuit() ? static_cast<int>(KXCompletionNotCompleted) : 0;
    });
}

void KXMessageLoop_Quit()
{
    Flat::GuardVoid("KXMessageLoop_Quit", []() { Platform::HostLoop::Quit(); });
}
