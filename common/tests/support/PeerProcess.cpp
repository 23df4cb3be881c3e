/*
 * Runs a program as a child process and owns it until it has been collected. A positive process id
 * means the child still has to be waited for; WaitForPort clears it when it finds the child ended,
 * and the destructor then does nothing. StartListening joins the pieces: it picks a port, starts
 * the program and waits, with a new process for each attempt.
 */
#include "support/PeerProcess.h"

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/ListeningSockets.h"
#include "support/LoopbackPeer.h"

namespace korvex::test {

PeerProcess::PeerProcess(const std::vector<std::string>& arguments, const std::string& logPath)
{
    // The vector is built before the fork, so the child allocates nothing between fork and exec.
    // It points into the caller's strings, and execv needs the null at its end.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // Close-on-exec drops this descriptor in the program, while the copies made by dup2 stay open
    // as its standard output and error.
    int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    m_pid = ::fork();
    if (m_pid == 0) {
        if (log >= 0) {
            ::dup2(log, 1);
            ::dup2(log, 2);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (log >= 0)
        ::close(log);
}

PeerProcess::~PeerProcess()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    // Allows about two seconds, 200 waits of 10 ms, for a normal end before SIGKILL.
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
}

bool PeerProcess::WaitForPort(int port, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (m_pid <= 0 || ::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            // waitpid has collected the child, so its id may be reused; clearing it keeps the
            // destructor from signalling another process.
            m_pid = -1;
            return false;
        }
        // Until it runs the program, the child holds copies of this process's
        // sockets: one of them listening there means the program cannot.
        if (ListeningPorts(m_pid).count(port) != 0 && ListeningPorts(::getpid()).count(port) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::unique_ptr<PeerProcess> PeerProcess::StartListening(
    const std::function<std::vector<std::string>(int port)>& arguments, const std::string& logPath, int& port)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        port = FreeLoopbackPort();
        auto process = std::make_unique<PeerProcess>(arguments(port), logPath);
        if (process->WaitForPort(port, 20000))
            return process;
    }
    // Reached after five failed attempts; each process was ended at the close of its own round,
    // before the next port was chosen.
    port = 0;
    return nullptr;
}

std::string PeerProcess::Find(const std::string& name)
{
    for (const char* folder : {"/usr/bin/", "/usr/sbin/", "/bin/", "/sbin/", "/usr/local/bin/"}) {
        std::string path = folder + name;
        if (::access(path.c_str(), X_OK) == 0)
            return path;
    }
    return std::string();
}

} // namespace korvex::test
