// The DHCPINFORM for the auto-config URL: the request's bytes, the parsing of
// answers, and a query against a responder of the test on 127.0.0.1.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <thread>

#include "Network/DhcpQuery.h"

namespace {

// Its four bytes differ, so an id that was shifted or byte-swapped on the way could not compare
// equal.
constexpr uint32_t kId = 0x11223344;

// Builds a server's answer from the 240-byte fixed part, which ends in the four-byte magic cookie,
// followed by the raw options. Nothing is appended after `options`, so a test that wants the end
// option 0xff adds it itself. `cookieLast` lets a test spoil just the last cookie byte.
std::string Answer(uint32_t id, const std::string& options, unsigned char cookieLast = 99)
{
    std::string datagram(240, '\0');
    datagram[0] = 2;
    // The id is copied without a byte order conversion. The tests read it from requests the same
    // way, so both sides agree on any platform.
    std::memcpy(&datagram[4], &id, 4);
    datagram[236] = 99;
    datagram[237] = static_cast<char>(130);
    datagram[238] = 83;
    datagram[239] = static_cast<char>(cookieLast);
    return datagram + options;
}

// Lays an option out as code, one length byte and value. The length is a single byte, so a value
// must stay within 255 bytes; kUrl has 25.
std::string Option(unsigned char code, const std::string& value)
{
    return std::string(1, static_cast<char>(code)) + std::string(1, static_cast<char>(value.size())) + value;
}

const std::string kUrl = "http://wpad.test/wpad.dat";

TEST(DhcpQuery, BuildsTheInform)
{
    const std::string request = BuildDhcpInform(252, kId);
    // 240 fixed bytes plus 7 of options: three for the message type, three for the requested code
    // and one for the end.
    ASSERT_EQ(request.size(), 247u);
    EXPECT_EQ(request.substr(0, 3), std::string("\x01\x01\x06", 3));
    uint32_t id = 0;
    std::memcpy(&id, &request[4], 4);
    EXPECT_EQ(id, kId);
    // Byte 10 is the high byte of the flags field, and 0x80 is the broadcast bit.
    EXPECT_EQ(static_cast<unsigned char>(request[10]), 0x80);
    EXPECT_EQ(request.substr(236), std::string("\x63\x82\x53\x63\x35\x01\x08\x37\x01\xfc\xff", 11));
    // From the low flags byte up to the cookie at 236 everything must be zero: 11 + 225 = 236.
    EXPECT_EQ(request.substr(11, 225), std::string(225, '\0'));
}

TEST(DhcpQuery, ParsesAnswers)
{
    // The length byte promises 40 bytes but only 12 follow.
    const std::string cut = std::string(1, static_cast<char>(252)) + std::string(1, static_cast<char>(40)) + "http://short";
    // An empty string and nullopt mean different things here. Empty: the datagram answers this
    // query but has no usable option. Nullopt: it is no answer to this query at all, because of
    // another id, a wrong cookie or fewer than 240 bytes.
    const struct {
        const char* name;
        std::string datagram;
        std::optional<std::string> value;
    } cases[] = {
        {"option with trailing NUL", Answer(kId, Option(53, "\x05") + Option(252, kUrl + '\0') + "\xff"), kUrl},
        {"pad bytes before", Answer(kId, std::string(3, '\0') + Option(252, kUrl) + "\xff"), kUrl},
        {"no end option", Answer(kId, Option(252, kUrl)), kUrl},
        {"first of two", Answer(kId, Option(252, "http://a/") + Option(252, "http://b/")), std::string("http://a/")},
        {"missing option", Answer(kId, Option(53, "\x05") + "\xff"), std::string()},
        {"after the end option", Answer(kId, std::string("\xff") + Option(252, kUrl)), std::string()},
        {"value cut off", Answer(kId, cut), std::string()},
        {"length byte cut off", Answer(kId, std::string(1, static_cast<char>(252))), std::string()},
        {"no options", Answer(kId, ""), std::string()},
        {"other transaction", Answer(kId + 1, Option(252, kUrl)), std::nullopt},
        {"no magic cookie", Answer(kId, Option(252, kUrl), 0), std::nullopt},
        {"too short", Answer(kId, "").substr(0, 239), std::nullopt},
        {"empty", std::string(), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseDhcpAnswer(c.datagram, kId, 252), c.value) << c.name;
    // Only option 252 loses its NULs.
    EXPECT_EQ(ParseDhcpAnswer(Answer(kId, Option(15, std::string("a\0", 2))), kId, 15), std::string("a\0", 2));
}

TEST(DhcpQuery, ProductionAsksNobody)
{
    // Without an address argument the default one applies, and the result must be an empty string,
    // not an exception.
    EXPECT_EQ(QueryDhcpOption(252), "");
}

// A responder on 127.0.0.1 that answers one request with the datagrams that
// `reply` makes from the request's transaction id.
class FakeDhcpServer {
public:
    explicit FakeDhcpServer(std::function<std::vector<std::string>(uint32_t id)> reply) : m_reply(std::move(reply))
    {
        m_fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in `address` is still 0, so the system picks a free one, and getsockname reads
        // it back for Port().
        bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Without a limit on the wait, a test whose query never sends anything would hang in the
        // destructor's join.
        timeval timeout{5, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        // Started last, because Serve uses the socket. It is already bound, so a request that
        // arrives before the thread runs waits in the socket's queue.
        m_thread = std::thread([this] { Serve(); });
    }
    ~FakeDhcpServer()
    {
        // Join comes before close, since Serve may still be using the descriptor.
        m_thread.join();
        close(m_fd);
    }
    int Port() const { return m_port; }
    // Read this only after a query has received its answer: Serve stores the request before it
    // sends, and no lock guards the string.
    const std::string& Request() const { return m_request; }

private:
    void Serve()
    {
        char buffer[1024];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t received = recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        // Covers both the -1 of a timeout or error and a datagram too short to hold the id in
        // bytes 4 to 7.
        if (received < 8)
            return;
        m_request.assign(buffer, static_cast<size_t>(received));
        uint32_t id = 0;
        std::memcpy(&id, buffer + 4, 4);
        // The datagrams go out back to back in the order of the vector, so a test can put wrong
        // answers ahead of the right one.
        for (const std::string& datagram : m_reply(id))
            sendto(m_fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
    }

    std::function<std::vector<std::string>(uint32_t)> m_reply;
    int m_fd = -1;
    int m_port = 0;
    std::string m_request;
    std::thread m_thread;
};

std::string Query(FakeDhcpServer& server, int timeoutMs = 2000)
{
    DhcpServerAddress address;
    address.server = "127.0.0.1";
    address.serverPort = server.Port();
    address.local = "127.0.0.1";
    address.localPort = 0;
    address.receiveTimeoutMs = timeoutMs;
    return QueryDhcpOption(252, address);
}

TEST(DhcpQuery, AsksAResponderOnLoopback)
{
    FakeDhcpServer server([](uint32_t id) { return std::vector<std::string>{Answer(id, Option(252, kUrl + '\0') + "\xff")}; });
    EXPECT_EQ(Query(server), kUrl);
    ASSERT_EQ(server.Request().size(), 247u);
    // Byte 240 holds option code 53 and byte 241 its length 1, which puts the message type at 242.
    EXPECT_EQ(static_cast<unsigned char>(server.Request()[242]), 8); // DHCPINFORM
}

TEST(DhcpQuery, SkipsAnswersOfOtherQueries)
{
    // The first answer has another id and the second the right id with a spoiled cookie. Neither
    // may end the wait, so the URL has to come from the third.
    FakeDhcpServer server([](uint32_t id) {
        return std::vector<std::string>{Answer(id + 1, Option(252, "http://other/")), Answer(id, Option(252, kUrl), 1),
            Answer(id, Option(252, kUrl))};
    });
    EXPECT_EQ(Query(server), kUrl);
}

TEST(DhcpQuery, NoAnswerOfItsOwnGivesNothing)
{
    // Flipping every bit gives an id that cannot equal the query's own.
    FakeDhcpServer server([](uint32_t id) { return std::vector<std::string>{Answer(id ^ 0xFFFFFFFF, Option(252, kUrl))}; });
    EXPECT_EQ(Query(server, 200), "");
}

TEST(DhcpQuery, TruncatedOptionGivesNothing)
{
    FakeDhcpServer server([](uint32_t id) {
        std::string datagram = Answer(id, Option(252, kUrl));
        // The length byte still says 25 while 20 bytes of the URL remain. The query must return
        // nothing, not the shortened URL.
        datagram.resize(datagram.size() - 5);
        return std::vector<std::string>{datagram};
    });
    EXPECT_EQ(Query(server), "");
}

} // namespace
