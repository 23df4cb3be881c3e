/*
 * Keeps a stop flag and an eventfd that mirrors it for waits on descriptors. The eventfd is made
 * on the first call of Descriptor, so either Begin or Descriptor may come first; the shared lock
 * makes sure whichever comes second signals it.
 */
#include "Platform/ProcessStop.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace Platform {

namespace {

struct StopState {
    std::atomic<bool> begun{false};
    std::mutex lock;
    int descriptor = -1;
    bool descriptorRefused = false;
};

StopState& State()
{
    // Never destroyed: threads may still look while the process exits.
    static auto* state = new StopState();
    return *state;
}

// An eventfd stays readable while its count is above zero, and nobody reads it.
void Signal(int descriptor)
{
    const uint64_t one = 1;
    if (descriptor >= 0)
        (void)!::write(descriptor, &one, sizeof one);
}

} // namespace

void ProcessStop::Begin()
{
    StopState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.begun.exchange(true))
        return;
    // Still -1 if nobody asked for a descriptor, and Signal then writes nothing.
    Signal(state.descriptor);
}

bool ProcessStop::HasBegun()
{
    return State().begun.load();
}

int ProcessStop::Descriptor()
{
    StopState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.descriptor < 0 && !state.descriptorRefused) {
        state.descriptor = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        // A refusal is remembered, so later calls return -1 without trying again until Reset.
        state.descriptorRefused = state.descriptor < 0;
        if (state.begun.load())
            Signal(state.descriptor);
    }
    return state.descriptor;
}

void ProcessStop::Reset()
{
    StopState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.begun.store(false);
    // Descriptors handed out earlier become invalid here, so waiters must ask again.
    if (state.descriptor >= 0)
        ::close(state.descriptor);
    state.descriptor = -1;
    state.descriptorRefused = false;
}

} // namespace Platform
