/*
 * Collects key inputs from any thread under a mutex, tags each with the window given at
 * construction, and hands readers a copy of the list.
 */
#include "Runtime/KeyRecorder.h"

namespace HostRuntime {

void KeyRecorder::Deliver(const Platform::KeyInput& input)
{
    if (!m_keep)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_keys.push_back(SentKey{m_window, input.virtualKey, input.down});
}

std::vector<SentKey> KeyRecorder::Keys() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_keys;
}

void KeyRecorder::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_keys.clear();
}

} // namespace HostRuntime
