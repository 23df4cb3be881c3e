#pragma once
// What the host shows a person besides dialogs, kept for tests and echoed to
// standard error when asked: lines of its debug output, texts of its report
// window (and whether the report's alert was shown), beeps, and the reports of the
// platform layer (Platform::Report) while the host runs. Platform reports come
// from any thread (a host call from a wrong thread is reported there); the rest
// only from host calls, which run on the main thread. A record that is not kept
// (a host that serves people for hours, where nobody reads it) only echoes and
// counts the beeps.
#include <mutex>
#include <string>
#include <vector>

namespace HostRuntime {

struct ReportEntry {
    std::string text;
    bool withDialog = false;
    bool operator==(const ReportEntry& other) const = default;
};

class HostRecord {
public:
    HostRecord(bool echo, bool keep) : m_echo(echo), m_keep(keep) {}

    void DebugOutput(const std::string& line);
    void Report(const std::string& text, bool withDialog);
    void Beep();
    void PlatformReport(const std::string& function, const std::string& line);

    const std::vector<std::string>& DebugLines() const { return m_debugLines; }
    const std::vector<ReportEntry>& Reports() const { return m_reports; }
    int Beeps() const { return m_beeps; }
    std::vector<std::string> PlatformReports() const;
    void Clear();

private:
    bool m_echo;
    bool m_keep;
    std::vector<std::string> m_debugLines;
    std::vector<ReportEntry> m_reports;
    int m_beeps = 0;
    mutable std::mutex m_platformMutex;
    std::vector<std::string> m_platformReports;
};

} // namespace HostRuntime
