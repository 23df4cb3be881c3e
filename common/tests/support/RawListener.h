#pragma once
// A raw TCP listener on 127.0.0.1 with a backlog of 0, for servers that
// misbehave and for ports a test holds: its accepted connections are plain
// descriptors, closed with it unless reset before.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace korvex::test {

class RawListener {
public:
    RawListener()
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        m_listening = bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && listen(m_fd, 0) == 0
            && getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        m_port = ntohs(address.sin_port);
    }
    ~RawListener()
    {
        for (int accepted : m_accepted)
            close(accepted);
        close(m_fd);
    }
    RawListener(const RawListener&) = delete;
    RawListener& operator=(const RawListener&) = delete;

    bool Listening() const { return m_listening; }
    int Port() const { return m_port; }
    // The next queued connection, kept open until the listener goes.
    int Accept()
    {
        const int accepted = accept(m_fd, nullptr, nullptr);
        if (accepted >= 0)
            m_accepted.push_back(accepted);
        return accepted;
    }
    // Closes the accepted connection with a reset instead of an orderly end.
    void Reset(int accepted)
    {
        linger option{1, 0};
        setsockopt(accepted, SOL_SOCKET, SO_LINGER, &option, sizeof(option));
        m_accepted.erase(std::find(m_accepted.begin(), m_accepted.end(), accepted));
        close(accepted);
    }

private:
    int m_fd;
    int m_port = 0;
    bool m_listening = false;
    std::vector<int> m_accepted;
};

} // namespace korvex::test
