#pragma once
// Children are reaped by the system while SIGCHLD is ignored, as in a host that
// ignores it: nobody can then collect an exit status. Ignored for the lifetime
// of the object, restored afterwards.
#include <csignal>

namespace korvex::test {

class IgnoredChildSignals {
public:
    IgnoredChildSignals()
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGCHLD, &ignore, &m_previous);
    }
    ~IgnoredChildSignals() { sigaction(SIGCHLD, &m_previous, nullptr); }
    IgnoredChildSignals(const IgnoredChildSignals&) = delete;
    IgnoredChildSignals& operator=(const IgnoredChildSignals&) = delete;

private:
    struct sigaction m_previous {};
};

} // namespace korvex::test
