// The TCP descriptors of the socket class on loopback.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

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
