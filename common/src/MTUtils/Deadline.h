#pragma once
// A moment on the steady clock by which a piece of work must be over, or none:
// waits in milliseconds (0 meaning without limit, as the sockets and streams take
// them) are shortened so that they end by it.
#include <algorithm>
#include <chrono>
#include <climits>

namespace MTUtils {

class Deadline {
public:
    using Clock = std::chrono::steady_clock;

    // None.
    Deadline() = default;
    explicit Deadline(Clock::time_point at) : m_at(at), m_set(true) {}

    // That many milliseconds from now; none for 0 or less.
    static Deadline In(int milliseconds)
    {
        return milliseconds > 0 ? Deadline(Clock::now() + std::chrono::milliseconds(milliseconds)) : Deadline();
    }

    bool IsSet() const { return m_set; }
    bool HasPassed() const { return m_set && Clock::now() >= m_at; }

    // The earlier of the two; none only when neither is set.
    Deadline Earlier(const Deadline& other) const
    {
        if (!m_set)
            return other;
        return other.m_set && other.m_at < m_at ? other : *this;
    }

    // Shortens a wait in milliseconds (0: without limit) so that it ends at the
    // deadline; false once the deadline has passed. Rounds up, so that a wait
    // never ends just before the deadline.
    bool Bound(int& waitMs) const
    {
        if (!m_set)
            return true;
        const long long left = std::chrono::duration_cast<std::chrono::milliseconds>(m_at - Clock::now()).count();
        if (left <= 0)
            return false;
        const int bounded = static_cast<int>(std::min<long long>(left + 1, INT_MAX));
        waitMs = waitMs > 0 ? std::min(waitMs, bounded) : bounded;
        return true;
    }

private:
    Clock::time_point m_at{};
    bool m_set = false;
};

} // namespace MTUtils
