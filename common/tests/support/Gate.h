#pragma once
// A gate that test handlers wait at until the test opens it, so that a test can
// hold requests inside their handlers and act while they run. Waits for handlers
// to arrive are bounded; the gate itself stays shut until opened.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace korvex::test {

class Gate {
public:
    // Counts the caller in and waits until the gate opens.
    void Enter()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_inside;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    // False when fewer than count callers have entered within the time.
    bool WaitForInside(int count, int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_inside >= count; });
    }
    int Inside()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_inside;
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_inside = 0;
    bool m_open = false;
};

} // namespace korvex::test
