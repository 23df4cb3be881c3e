#pragma once
// The key input that add-ons send while the host runs. The host's main window has
// the keyboard focus, so every input is kept as a key sent to it, in the order
// sent, unless the host keeps no records (HostOptions::keepRecords). Inputs may
// come from any thread.
#include <mutex>
#include <vector>

#include "Platform/KeyInputSink.h"
#include "Platform/WindowTable.h"

namespace HostRuntime {

struct SentKey {
    Platform::WindowHandle window = Platform::NoWindow;
    unsigned virtualKey = 0;
    bool down = true;
    bool operator==(const SentKey& other) const = default;
};

class KeyRecorder : public Platform::KeyInputSink {
public:
    KeyRecorder(Platform::WindowHandle window, bool keep) : m_window(window), m_keep(keep) {}

    void Deliver(const Platform::KeyInput& input) override;
    std::vector<SentKey> Keys() const;
    void Clear();

private:
    const Platform::WindowHandle m_window;
    const bool m_keep;
    mutable std::mutex m_mutex;
    std::vector<SentKey> m_keys;
};

} // namespace HostRuntime
