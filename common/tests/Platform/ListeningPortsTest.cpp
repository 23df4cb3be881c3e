/*
 * Checks with real loopback sockets that a TCP port counts as listening only while a socket
 * listens on it, not after the close and not when merely bound.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Platform/ListeningPorts.h"

namespace {

// A listening (or only bound) IPv4 socket on 127.0.0.1 and a port the system chose.
class LoopbackSocket {
public:
    explicit LoopbackSocket(bool listening)
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        if (listening) {
            EXPECT_EQ(listen(m_fd, 1), 0);
        }
        // The port was left at 0 for bind, so the system picked one; only getsockname tells which.
        socklen_t length = sizeof(address);
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~LoopbackSocket() { close(m_fd); }
    int Port() const { return m_port; }

private:
    int m_fd;
    int m_port;
};

} // namespace

TEST(ListeningPorts, SeesAListeningSocketOnly)
{
    int port;
    {
        // The inner scope closes the socket before the second check, while the port number lives
        // on outside it.
        LoopbackSocket listening(true);
        port = listening.Port();
        EXPECT_TRUE(Platform::IsTcpPortListening(port));
    }
    EXPECT_FALSE(Platform::IsTcpPortListening(port));
    LoopbackSocket boundOnly(false);
    EXPECT_FALSE(Platform::IsTcpPortListening(boundOnly.Port()));
}
