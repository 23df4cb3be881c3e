/*
 * Checks how a network address is built, printed, compared and matched against a network, using
 * literal addresses with known answers. Two helpers turn text into raw bytes for the constructor.
 * The port argument has two roles: it is a port in the text and equality tests, and a prefix
 * length when IsSameNetwork is called without a mask. The mask form and the prefix form are
 * checked separately and also against each other.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string>

#include "Network/NetAddress.h"

using Network::NetAddress;

namespace {

NetAddress V4(const char* text, int port = 0)
{
    unsigned char bytes[4];
    // inet_pton writes network byte order, so bytes[0] is the first dotted number. The text goes
    // into the failure message because many tests share this line.
    EXPECT_EQ(inet_pton(AF_INET, text, bytes), 1) << text;
    return NetAddress(bytes, NetAddress::EIPv4, port);
}

NetAddress V6(const char* text, int port = 0)
{
    unsigned char bytes[16];
    EXPECT_EQ(inet_pton(AF_INET6, text, bytes), 1) << text;
    return NetAddress(bytes, NetAddress::EIPv6, port);
}

} // namespace

TEST(NetAddress, ConstructionCopiesTheBytesOfItsType)
{
    NetAddress unset;
    EXPECT_FALSE(unset.IsValid());
    EXPECT_EQ(unset.GetPort(), 0);
    EXPECT_EQ(unset.ToString(), "Unknown Address Type");

    // The nines after the fourth byte are there to be left out: if all 16 bytes were copied, index
    // 4 would hold 9.
    const unsigned char bytes[16] = {10, 0, 0, 1, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    NetAddress v4(bytes, NetAddress::EIPv4, 80);
    EXPECT_TRUE(v4.IsValid());
    EXPECT_EQ(v4.GetAddressBytes()[3], 1);
    EXPECT_EQ(v4.GetAddressBytes()[4], 0) << "an IPv4 address leaves the other 12 bytes zero";
    NetAddress none(bytes, NetAddress::ENone, 5);
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.GetAddressBytes()[0], 0);
    // With a null pointer the type still counts, so the address is valid and all zero.
    NetAddress null(nullptr, NetAddress::EIPv6, 0);
    EXPECT_TRUE(null.IsValid());
    EXPECT_EQ(null.ToString(), "0000:0000:0000:0000:0000:0000:0000:0000");
}

TEST(NetAddress, Text)
{
    // Ports 0 and -1 add no suffix. The suffix is decimal for IPv4 and hexadecimal for IPv6, so
    // 255 prints as ff and 0x1F90 (8080) as 1f90.
    const std::pair<NetAddress, const char*> cases[] = {
        {V4("192.168.1.5"), "192.168.1.5"},
        {V4("10.0.0.1", 8080), "10.0.0.1:8080"},
        {V4("255.255.255.255", -1), "255.255.255.255"},
        {V6("::1"), "0000:0000:0000:0000:0000:0000:0000:0001"},
        {V6("::1", 255), "0000:0000:0000:0000:0000:0000:0000:0001:ff"},
        {V6("fe80::abcd:1", 0x1F90), "fe80:0000:0000:0000:0000:0000:abcd:0001:1f90"},
    };
    for (const auto& [address, text] : cases) {
        EXPECT_EQ(address.ToString(), text);
        EXPECT_EQ(address.ToWString(), std::wstring(text, text + std::char_traits<char>::length(text)));
    }
}

TEST(NetAddress, EqualityComparesPortsOnlyWhenAsked)
{
    EXPECT_TRUE(V4("10.0.0.1", 1).Equals(V4("10.0.0.1", 2), false));
    EXPECT_FALSE(V4("10.0.0.1", 1).Equals(V4("10.0.0.1", 2), true));
    EXPECT_TRUE(V4("10.0.0.1", 2).Equals(V4("10.0.0.1", 2), true));
    EXPECT_FALSE(V4("10.0.0.1").Equals(V4("10.0.0.2"), false));
    // Both sides are all zero bytes, so only the type can tell them apart.
    EXPECT_FALSE(V4("0.0.0.0").Equals(V6("::"), false));
    EXPECT_TRUE(V6("::1").Equals(V6("::1"), true));
    EXPECT_TRUE(NetAddress().Equals(NetAddress(), true));
}

TEST(NetAddress, SameNetworkByMask)
{
    struct Case {
        const char* a;
        const char* b;
        const char* mask;
        bool same;
    };
    const Case cases[] = {
        {"192.168.1.5", "192.168.7.9", "255.255.0.0", true},
        {"192.168.1.5", "192.168.7.9", "255.255.255.0", false},
        // 255.255.240.0 is a 20-bit prefix: 10.1.16.0/20 holds 10.1.16.0 to 10.1.31.255.
        {"10.1.16.1", "10.1.31.254", "255.255.240.0", true},
        {"10.1.16.1", "10.1.32.1", "255.255.240.0", false},
        {"10.1.16.1", "10.1.15.1", "255.255.240.0", false},
        {"1.2.3.4", "9.8.7.6", "0.0.0.0", true},
        {"1.2.3.4", "1.2.3.5", "255.255.255.255", false},
    };
    for (const Case& c : cases) {
        NetAddress mask = V4(c.mask);
        EXPECT_EQ(V4(c.a).IsSameNetwork(V4(c.b), &mask), c.same) << c.a << " " << c.b << " " << c.mask;
    }
    // This mask has 57 set bits: three full groups of 16, then ff80 with 9. In the fourth group,
    // 7f lies below the 0x80 bit and matches 0, while 80 sets that bit and doesn't.
    NetAddress mask = V6("ffff:ffff:ffff:ff80::");
    EXPECT_TRUE(V6("2001:db8:1:7f::1").IsSameNetwork(V6("2001:db8:1:0::2"), &mask));
    EXPECT_FALSE(V6("2001:db8:1:80::1").IsSameNetwork(V6("2001:db8:1:0::2"), &mask));
}

TEST(NetAddress, MaskPrefixCountsFullBytesAndTheSetBitsOfTheNext)
{
    // 255.255.240.0 counts 20 bits: the same result as a stored prefix length of 20.
    NetAddress mask = V4("255.255.240.0");
    // The list takes the first and last address of the network, the neighbours just outside it,
    // and one that differs in the second byte.
    for (const char* other : {"10.1.16.0", "10.1.31.255", "10.1.32.0", "10.1.15.255", "10.2.16.1"}) {
        EXPECT_EQ(V4("10.1.20.7").IsSameNetwork(V4(other), &mask), V4("10.1.20.7", 20).IsSameNetwork(V4(other)))
            << other;
    }
}

TEST(NetAddress, DifferentFamiliesAreNeverOneNetwork)
{
    // A zero mask compares no bits and would match two addresses of one family, so a false result
    // here comes from the difference in family.
    NetAddress v4Mask = V4("0.0.0.0");
    NetAddress v6Mask = V6("::");
    EXPECT_FALSE(V4("127.0.0.1").IsSameNetwork(V6("::1"), &v4Mask));
    EXPECT_FALSE(V4("127.0.0.1").IsSameNetwork(V6("::1"), &v6Mask));
    EXPECT_FALSE(V6("::1").IsSameNetwork(V4("127.0.0.1"), nullptr));
    EXPECT_FALSE(V4("0.0.0.0", 0).IsSameNetwork(V6("::", 0)));
}

TEST(NetAddress, SameNetworkByStoredPrefix)
{
    NetAddress local = V4("192.168.10.20", 24);
    EXPECT_TRUE(local.IsSameNetwork(V4("192.168.10.1")));
    EXPECT_TRUE(local.IsSameNetwork(V4("192.168.10.255")));
    EXPECT_FALSE(local.IsSameNetwork(V4("192.168.11.1")));
    EXPECT_TRUE(V4("1.2.3.4", 0).IsSameNetwork(V4("200.1.1.1")));
    // A negative prefix acts like 0: no bits are compared.
    EXPECT_TRUE(V4("1.2.3.4", -5).IsSameNetwork(V4("200.1.1.1")));
    EXPECT_TRUE(V6("fe80::1", 64).IsSameNetwork(V6("fe80::abcd:ef01:2345:6789")));
    EXPECT_FALSE(V6("fe80::1", 64).IsSameNetwork(V6("fe80:0:0:1::1")));
    EXPECT_FALSE(V4("10.0.0.1", 200).IsSameNetwork(V4("10.0.0.2"))) << "a prefix beyond the length compares every byte";
}
