/*
 * Keeps what the host shows in lists for later reading and, when echoing is on, prints it to
 * standard error. Keeping and echoing are independent switches, and beeps are counted whatever the
 * switches say. Only the platform reports are guarded by the mutex.
 */
#include "Runtime/HostRecord.h"

#include <cstdio>

namespace HostRuntime {

void HostRecord::DebugOutput(const std::string& line)
{
    if (m_keep)
        m_debugLines.push_back(line);
    if (m_echo)
        std::fprintf(stderr, "[debug] %s\n", line.c_str());
}

void HostRecord::Report(const std::string& text, bool withDialog)
{
    if (m_keep)
        m_reports.push_back({text, withDialog});
    if (m_echo)
        std::fprintf(stderr, "[report%s] %s\n", withDialog ? ", alert" : "", text.c_str());
}

void HostRecord::Beep()
{
    ++m_beeps;
    if (m_echo)
        std::fprintf(stderr, "[beep]\n");
}

void HostRecord::PlatformReport(const std::string& function, const std::string& line)
{
    // Platform::Report writes the line to standard error itself.
    if (!m_keep)
        return;
    std::lock_guard<std::mutex> lock(m_platformMutex);
    m_platformReports.push_back(function + ": " + line);
}

std::vector<std::string> HostRecord::PlatformReports() const
{
    // Returns a copy made under the lock; a reference would let the caller read the list while
    // another thread appends to it.
    std::lock_guard<std::mutex> lock(m_platformMutex);
    return m_platformReports;
}

void HostRecord::Clear()
{
    m_debugLines.clear();
    m_reports.clear();
    m_beeps = 0;
    std::lock_guard<std::mutex> lock(m_platformMutex);
    m_platformReports.clear();
}

} // namespace HostRuntime
