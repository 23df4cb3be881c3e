/*
 * Tracks held keys and a record of sent input under one mutex, and passes sent input on by two
 * routes. Send updates the state, calls the sink on the sending thread, then queues a HostLoop
 * call that runs the listeners. SetDown changes only the held state.
 */
#include "Platform/Keyboard.h"

#include <mutex>
#include <set>

#include "Platform/HostLoop.h"
#include "Platform/KeyInputSink.h"
#include "Platform/ListenerList.h"

namespace Platform {

namespace {

struct Keys {
    std::mutex mutex;
    std::set<unsigned> held;
    std::vector<KeyInput> sent;
    ListenerList<Keyboard::Listener> listeners;
};

Keys& KeysState()
{
    static auto* keys = new Keys();
    return *keys;
}

// The caller holds keys.mutex. Holds are not counted: two downs and one up leave the key released.
void Hold(Keys& keys, unsigned virtualKey, bool down)
{
    if (down)
        keys.held.insert(virtualKey);
    else
        keys.held.erase(virtualKey);
}

} // namespace

bool Keyboard::IsDown(unsigned virtualKey)
{
    Keys& keys = KeysState();
    std::lock_guard<std::mutex> lock(keys.mutex);
    return keys.held.count(virtualKey) != 0;
}

void Keyboard::SetDown(unsigned virtualKey, bool down)
{
    Keys& keys = KeysState();
    std::lock_guard<std::mutex> lock(keys.mutex);
    Hold(keys, virtualKey, down);
}

void Keyboard::Send(const std::vector<KeyInput>& inputs)
{
    Keys& keys = KeysState();
    for (const KeyInput& input : inputs) {
        {
            // Locked per input and released before delivery, so a sink can call IsDown and sees
            // this input already applied.
            std::lock_guard<std::mutex> lock(keys.mutex);
            Hold(keys, input.virtualKey, input.down);
            keys.sent.push_back(input);
        }
        DeliverKeyInput(input);
        // The snapshot is taken when the call runs, so a listener removed before then misses the
        // input.
        HostLoop::PostCall([input]() {
            for (const Listener& listener : KeysState().listeners.Snapshot())
                listener(input);
        });
    }
}

std::vector<KeyInput> Keyboard::SentInputs()
{
    Keys& keys = KeysState();
    std::lock_guard<std::mutex> lock(keys.mutex);
    return keys.sent;
}

// Listeners and calls already queued in HostLoop stay.
void Keyboard::Reset()
{
    Keys& keys = KeysState();
    std::lock_guard<std::mutex> lock(keys.mutex);
    keys.held.clear();
    keys.sent.clear();
}

std::uint64_t Keyboard::AddListener(Listener listener)
{
    return KeysState().listeners.Add(std::move(listener));
}

void Keyboard::RemoveListener(std::uint64_t id)
{
    KeysState().listeners.Remove(id);
}

} // namespace Platform
