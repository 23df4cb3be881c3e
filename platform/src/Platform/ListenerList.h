#pragma once
// Listeners of one kind of event, added and removed by id from any thread. The
// event is delivered to a snapshot, so a listener may add or remove listeners
// while it runs. Used inside libKorvex_Platform.so.
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace Platform {

template <typename Listener>
class ListenerList {
public:
    // Answers the listener's id (never 0).
    std::uint64_t Add(Listener listener)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_listeners.emplace(++m_lastId, std::move(listener));
        return m_lastId;
    }

    void Remove(std::uint64_t id)
    {
        Listener removed; // released outside the lock: it may own anything
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_listeners.find(id);
        if (found == m_listeners.end())
            return;
        removed = std::move(found->second);
        m_listeners.erase(found);
    }

    std::vector<Listener> Snapshot() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<Listener> listeners;
        listeners.reserve(m_listeners.size());
        for (const auto& entry : m_listeners)
            listeners.push_back(entry.second);
        return listeners;
    }

private:
    mutable std::mutex m_mutex;
    std::map<std::uint64_t, Listener> m_listeners;
    std::uint64_t m_lastId = 0;
};

} // namespace Platform
