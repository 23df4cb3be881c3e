#pragma once
// A peer program that a test runs (a proxy server): started with an argument
// vector, its output sent to a log file, ended with SIGTERM (SIGKILL when it does
// not go) when the object goes.
#include <functional>
#include <memory>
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

    // Waits until the program itself listens on the TCP port (a socket of another
    // process there does not count); false when the program ended or the time
    // passed first.
    bool WaitForPort(int port, int timeoutMs);

    // Starts a program that listens on the port its arguments name, on a free
    // loopback port, which it returns in `port`; null when it never listened
    // there. Another process may take the chosen port before the program binds it:
    // the start is then tried again on another port.
    static std::unique_ptr<PeerProcess> StartListening(const std::function<std::vector<std::string>(int port)>& arguments,
        const std::string& logPath, int& port);

    // The program's path when it is installed (in /usr/bin, /usr/sbin, /bin,
    // /sbin or /usr/local/bin), else empty.
    static std::string Find(const std::string& name);

private:
    pid_t m_pid = -1;
};

} // namespace korvex::test
