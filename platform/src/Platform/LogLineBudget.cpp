/*
 * Counts lines per period; each period starts at the first Take after the last one ran out.
 */
#include "Platform/LogLineBudget.h"

namespace Platform {

LogLineBudget::LogLineBudget(int lines, Clock::duration period)
    : m_lines(lines)
    , m_period(period)
{
}

bool LogLineBudget::Take(Clock::time_point now, long long& leftOut)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_started || now - m_periodStart >= m_period) {
        m_started = true;
        m_periodStart = now;
        m_taken = 0;
    }
    // With 2 lines allowed, five calls refuse 3, and the next period's first line reports 3.
    if (m_taken >= m_lines) {
        ++m_leftOut;
        return false;
    }
    ++m_taken;
    leftOut = m_leftOut;
    m_leftOut = 0;
    return true;
}

} // namespace Platform
