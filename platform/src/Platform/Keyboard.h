#pragma once
// The keyboard of this process: which keys are held at this moment (the
// asynchronous key state) and the key input sent to the foreground window.
// Sending input changes the state at once and hands each input to the key-input
// sink (KeyInputSink.h); listeners (a host that reacts to its shortcuts) receive
// each input on the main thread through the HostLoop queue, in the order sent. Keys are named by the usual virtual-key numbers.
#include <cstdint>
#include <functional>
#include <vector>

#include "Platform/PlatformExport.h"

namespace Platform {

struct KeyInput {
    unsigned virtualKey = 0;
    bool down = true;
};

class KXPlatformExport Keyboard {
public:
    static constexpr unsigned Shift = 16;
    static constexpr unsigned Control = 17;
    static constexpr unsigned Alt = 18;

    // Whether the key is held now.
    static bool IsDown(unsigned virtualKey);
    // Holds or releases a key without sending input (a person holding it).
    static void SetDown(unsigned virtualKey, bool down);
    // Sends inputs one at a time, in order (any thread).
    static void Send(const std::vector<KeyInput>& inputs);
    // Every input sent so far, in order.
    static std::vector<KeyInput> SentInputs();
    // Releases all keys and forgets the inputs sent.
    static void Reset();

    using Listener = std::function<void(const KeyInput& input)>;
    static std::uint64_t AddListener(Listener listener);
    static void RemoveListener(std::uint64_t id);
};

} // namespace Platform
