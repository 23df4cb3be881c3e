// The TCP descriptors of the socket class on loopback.
#include <gtest/gtest.h>

#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <mbedtls/ssl.h>

#include "Network/NetAddress.h"
#include "Platform/TcpSockets.h"

namespace {

bool SendsWithoutDelay(int descriptor)
{
    int value = 0;
    socklen_t length = sizeof(value);
    return getsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &value, &length) == 0 && value != 0;
}

} // namespace

TEST(TcpSockets, ConnectedAndAcceptedDescriptorsSendWithoutDelay)
{
    // Small writes (a request, an answer, the records of a TLS handshake) would
    // otherwise wait for the peer's delayed acknowledgement.
    const int listening = Platform::TcpListen("127.0.0.1", 0, 1);
    ASSERT_GE(listening, 0);
    Network::NetAddress local;
    ASSERT_TRUE(Platform::TcpLocalAddress(listening, local));
    const int client = Platform::TcpConnect("127.0.0.1", local.GetPort(), 10000);
    ASSERT_GE(client, 0);
    Network::NetAddress peer;
    int accepted = MBEDTLS_ERR_SSL_WANT_READ;
    while (accepted == MBEDTLS_ERR_SSL_WANT_READ) {
        Platform::TcpWaitForClient(listening, 1000);
        accepted = Platform::TcpAccept(listening, peer);
    }
    ASSERT_GE(accepted, 0);
    EXPECT_TRUE(SendsWithoutDelay(client));
    EXPECT_TRUE(SendsWithoutDelay(accepted));
    Platform::TcpClose(accepted);
    Platform::TcpClose(client);
    Platform::TcpClose(listening);
}

TEST(TcpSockets, TheSystemsBacklogHoldsABurstOfClients)
{
    // Clients that arrive together wait in the backlog until they are accepted;
    // a short backlog drops the rest, whose connects then hang for a second.
    const int listening = Platform::TcpListen("127.0.0.1", 0, 0);
    ASSERT_GE(listening, 0);
    Network::NetAddress local;
    ASSERT_TRUE(Platform::TcpLocalAddress(listening, local));
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(local.GetPort()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<int> clients;
    for (int i = 0; i < 64; ++i) {
        int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(client, 0);
        clients.push_back(client);
        // A connect that the listener's backlog does not take gives up at once.
        timeval bound { 0, 300000 };
        setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof(bound));
        EXPECT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0) << "client " << i;
    }
    for (int client : clients)
        close(client);
    Platform::TcpClose(listening);
}
