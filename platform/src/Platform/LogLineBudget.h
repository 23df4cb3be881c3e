#pragma once
// Bounds how many log lines of one kind a period takes, for lines that outside
// clients can cause at will: at most `lines` lines per `period`; the rest are
// counted, and the next line let through tells how many were left out. Shared by
// the host and every copy of the common library (the web API's refusals and
// server errors, the dialogs the host shows). Safe to use from several threads.
#include <chrono>
#include <mutex>

#include "Platform/PlatformExport.h"

namespace Platform {

class KXPlatformExport LogLineBudget {
public:
    using Clock = std::chrono::steady_clock;

    LogLineBudget(int lines, Clock::duration period);

    // Whether a line may be logged at `now`; when it may, `leftOut` is set to the
    // lines left out since the last line let through.
    bool Take(Clock::time_point now, long long& leftOut);

private:
    const int m_lines;
    const Clock::duration m_period;
    std::mutex m_mutex;
    Clock::time_point m_periodStart;
    bool m_started = false;
    int m_taken = 0;
    long long m_leftOut = 0;
};

} // namespace Platform
