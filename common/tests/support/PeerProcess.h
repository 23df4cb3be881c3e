#pragma once
// A peer program that a test runs (a proxy server): started with an argument
// vector, its output sent to a log file, ended with SIGTERM (SIGKILL when it does
// not go) when the object goes.
#include <string>
#include <vector>

#include <sys/types.h>

namespace korvex::test {

class PeerProcess {
public:
    // arguments[0] is the program's path.
    PeerProcess(const std::vector<std::string>& arguments, const std::string& logPath);
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // Waits until something accepts connections on 127.0.0.1:port; false when the
    // program ended or the time passed first.
    bool WaitForPort(int port, int timeoutMs);

    // The program's path when it is installed (in /usr/bin, /usr/sbin, /bin,
    // /sbin or /usr/local/bin), else empty.
    static std::string Find(const std::string& name);

private:
    pid_t m_pid = -1;
};

} // namespace korvex::test
