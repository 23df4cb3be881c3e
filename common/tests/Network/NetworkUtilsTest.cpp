/*
 * Tests the listing of the machine's own addresses and the resolving of names to IPv4. Most
 * listing tests put a fixed list in place of the system's through an object that undoes this at
 * the end of its scope, so it must stay alive while GetLocalAddresses runs. The returned addresses
 * carry their prefix length in the port field, which IsSameNetwork then uses. The loopback check
 * and the name look-up work on the real system.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string>
#include <vector>

#include "Network/NetworkUtils.h"
#include "Platform/LocalAddresses.h"
#include "support/LoopbackPeer.h"

using Network::NetAddress;

namespace {

Platform::InterfaceAddress Entry(const char* text, int prefixLength)
{
    Platform::InterfaceAddress entry;
    // A colon occurs in IPv6 text but not in dotted IPv4, so it decides the family.
    entry.ipv6 = std::string(text).find(':') != std::string::npos;
    EXPECT_EQ(inet_pton(entry.ipv6 ? AF_INET6 : AF_INET, text, entry.bytes.data()), 1) << text;
    entry.prefixLength = prefixLength;
    return entry;
}

// Replaces the machine's address list for the life of one test.
class InjectedAddresses {
public:
    explicit InjectedAddresses(std::vector<Platform::InterfaceAddress> list)
    {
        // The lambda holds its own copy of the list, so the source stays usable after the
        // constructor returns. The call hands back the source it replaces.
        m_previous = Platform::SetInterfaceAddressSource([list] { return list; });
    }
    // Without this, later tests in the process would still see the injected list.
    ~InjectedAddresses() { Platform::SetInterfaceAddressSource(m_previous); }

private:
    Platform::InterfaceAddressSource m_previous;
};

std::vector<std::string> Texts(const std::vector<NetAddress>& addresses)
{
    std::vector<std::string> texts;
    for (const NetAddress& address : addresses)
        texts.push_back(address.ToString());
    return texts;
}

} // namespace

TEST(NetworkUtils, LocalAddressesLongestPrefixFirstAndFiltered)
{
    InjectedAddresses injected({Entry("127.0.0.1", 8), Entry("::1", 128), Entry("192.168.10.20", 24),
        Entry("fe80::1", 64), Entry("10.1.2.3", 16)});

    // The input isn't in prefix order, so the result shows the sort: 128, 64, 24, 16, 8. The IPv6
    // suffixes are hexadecimal, 80 for 128 and 40 for 64.
    EXPECT_EQ(Texts(Network::Utils::GetLocalAddresses(NetAddress::ENone)),
        (std::vector<std::string>{"0000:0000:0000:0000:0000:0000:0000:0001:80", "fe80:0000:0000:0000:0000:0000:0000:0001:40",
            "192.168.10.20:24", "10.1.2.3:16", "127.0.0.1:8"}));
    EXPECT_EQ(Texts(Network::Utils::GetLocalAddresses(NetAddress::EIPv4)),
        (std::vector<std::string>{"192.168.10.20:24", "10.1.2.3:16", "127.0.0.1:8"}));
    EXPECT_EQ(Network::Utils::GetLocalAddresses(NetAddress::EIPv6).size(), 2u);
}

TEST(NetworkUtils, SameNetworkAsALocalAddress)
{
    InjectedAddresses injected({Entry("192.168.10.20", 24), Entry("10.1.20.7", 20)});
    auto isLocalNetwork = [](const char* text) {
        unsigned char bytes[4];
        inet_pton(AF_INET, text, bytes);
        // The target has prefix 0, so the local address must be the one asked: its own prefix
        // decides, while 0 would match any IPv4 address.
        NetAddress target(bytes, NetAddress::EIPv4, 0);
        for (const NetAddress& local : Network::Utils::GetLocalAddresses(NetAddress::EIPv4))
            if (local.IsSameNetwork(target))
                return true;
        return false;
    };
    EXPECT_TRUE(isLocalNetwork("192.168.10.99"));
    EXPECT_FALSE(isLocalNetwork("192.168.11.99"));
    EXPECT_TRUE(isLocalNetwork("10.1.31.1"));
    EXPECT_FALSE(isLocalNetwork("10.1.32.1"));
}

TEST(NetworkUtils, EmptyListWhenNothingIsReported)
{
    InjectedAddresses injected({});
    EXPECT_TRUE(Network::Utils::GetLocalAddresses(NetAddress::ENone).empty());
}

TEST(NetworkUtils, SystemListHasTheLoopbackAddress)
{
    bool loopback = false;
    for (const NetAddress& address : Network::Utils::GetLocalAddresses(NetAddress::EIPv4)) {
        if (address.GetAddressBytes()[0] == 127) {
            loopback = true;
            EXPECT_EQ(address.GetPort(), 8) << "the port field holds the prefix length";
        }
    }
    EXPECT_TRUE(loopback);
}

TEST(NetworkUtils, ResolvesNamesToIPv4)
{
    // A label longer than 63 characters is refused by the resolver before any
    // query is made, so this stays on the machine.
    std::string unresolvable = std::string(70, 'x') + ".invalid";
    EXPECT_FALSE(Network::Utils::DnsResolve(unresolvable).IsValid());
    for (std::string host : {"127.0.0.1", "localhost"}) {
        // The literal address comes first in the loop, so it has been checked before the skip ends
        // the test.
        if (host == "localhost" && !korvex::test::LocalhostResolves())
            GTEST_SKIP() << korvex::test::LocalhostUnresolvedReason;
        NetAddress address = Network::Utils::DnsResolve(host);
        EXPECT_TRUE(address.IsValid()) << host;
        EXPECT_EQ(address.ToString(), "127.0.0.1") << host;
    }
}
