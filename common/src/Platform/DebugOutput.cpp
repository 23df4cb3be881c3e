/*
 * Sends debug text to an installed capture or else to standard error, with one mutex guarding both
 * the output and the swapping of the capture, while the level is a separate atomic that
 * DebugOutput itself does not consult.
 */
#include "Platform/DebugOutput.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <utility>

namespace Platform {
namespace {

std::mutex& CaptureMutex()
{
    static std::mutex mutex;
    return mutex;
}

DebugOutputCapture& Capture()
{
    static DebugOutputCapture capture;
    return capture;
}

std::atomic<int> g_level{0};

} // namespace

void DebugOutput(const std::string& text)
{
    std::lock_guard<std::mutex> lock(CaptureMutex());
    if (Capture()) {
        // Runs with the mutex held, so a capture must not call DebugOutput or
        // SetDebugOutputCapture: the mutex is not recursive.
        Capture()(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

DebugOutputCapture SetDebugOutputCapture(DebugOutputCapture capture)
{
    std::lock_guard<std::mutex> lock(CaptureMutex());
    return std::exchange(Capture(), std::move(capture));
}

void SetDebugOutputLevel(int level)
{
    g_level.store(level, std::memory_order_relaxed);
}

int DebugOutputLevel()
{
    return g_level.load(std::memory_order_relaxed);
}

} // namespace Platform
