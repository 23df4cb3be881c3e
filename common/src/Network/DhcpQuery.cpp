/*
 * Asks a DHCP server for a single option with an INFORM message over UDP and returns the option's
 * bytes as a string. The overload with a server address binds a socket, sends the request of
 * BuildDhcpInform and passes each datagram to ParseDhcpAnswer until one proves to be the answer.
 * An empty result can mean failure, time-out or an option the server left out.
 */
#include "Network/DhcpQuery.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "Config/KXLogger.h"
#include "Library/utils.h"
#include "Network/NetworkUseGuard.h"

namespace {

// The fixed BOOTP header takes 236 bytes and the cookie 4, so the options start at 240.
constexpr size_t kOptionsStart = 240;
constexpr size_t kCookieStart = 236;
constexpr size_t kMaxDatagram = 752;
constexpr int kMaxAnswers = 11;
constexpr int kAutoConfigUrlOption = 252;

// Takes dotted IPv4 text only; a host name fails, as nothing is resolved here.
bool MakeAddress(const std::string& text, int port, sockaddr_in& address)
{
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    return inet_pton(AF_INET, text.c_str(), &address.sin_addr) == 1;
}

class UdpSocket {
public:
    UdpSocket() : m_fd(socket(AF_INET, SOCK_DGRAM, 0)) {}
    ~UdpSocket()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    int Fd() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

std::string BuildDhcpInform(int option, uint32_t transactionId)
{
    // 240 bytes up to the options plus the 7 option bytes below; fields not set here stay zero.
    std::string request(247, '\0');
    request[0] = 1; // BOOTREQUEST
    request[1] = 1; // Ethernet
    request[2] = 6; // hardware address length
    // Copied in host byte order; ParseDhcpAnswer compares the same four bytes, so the order does
    // not matter.
    std::memcpy(&request[4], &transactionId, 4);
    request[10] = static_cast<char>(0x80); // broadcast flag
    const unsigned char cookie[] = {99, 130, 83, 99};
    std::memcpy(&request[kCookieStart], cookie, 4);
    // Message type (53) with the value 8, INFORM; the parameter request list (55) with the one
    // wanted code; then the end mark.
    const unsigned char options[] = {53, 1, 8, 55, 1, static_cast<unsigned char>(option), 255};
    std::memcpy(&request[kOptionsStart], options, sizeof options);
    return request;
}

// No value means the datagram is not the answer and the caller should go on listening; an empty
// string means it is the answer but lacks the option, which ends the wait.
std::optional<std::string> ParseDhcpAnswer(const std::string& datagram, uint32_t transactionId, int option)
{
    if (datagram.size() < kOptionsStart)
        return std::nullopt;
    if (std::memcmp(datagram.data() + 4, &transactionId, 4) != 0)
        return std::nullopt;
    if (static_cast<unsigned char>(datagram[kCookieStart]) != 99 || static_cast<unsigned char>(datagram[kCookieStart + 3]) != 99)
        return std::nullopt;
    size_t position = kOptionsStart;
    while (position < datagram.size()) {
        const unsigned char code = static_cast<unsigned char>(datagram[position]);
        // Pad and end are single bytes without a length, so they are handled before the length is
        // read.
        if (code == 0) { // pad
            ++position;
            continue;
        }
        if (code == 255) // end
            break;
        if (position + 1 >= datagram.size())
            break;
        const size_t length = static_cast<unsigned char>(datagram[position + 1]);
        // An option at 240 with length 10 needs a datagram of at least 252 bytes.
        if (position + 2 + length > datagram.size())
            break; // cut off
        if (code == option) {
            std::string value = datagram.substr(position + 2, length);
            if (option == kAutoConfigUrlOption) {
                // Some servers count a closing NUL as part of the URL. Other options are returned
                // byte for byte, zeros included.
                while (!value.empty() && value.back() == '\0')
                    value.pop_back();
            }
            return value;
        }
        // Skips code, length and value: 53, 1, 5 at 240 leads to 243.
        position += 2 + length;
    }
    return std::string();
}

// Sends nothing: without a server address the result is always empty.
std::string QueryDhcpOption(int)
{
    return std::string();
}

std::string QueryDhcpOption(int option, const DhcpServerAddress& server)
{
    Network::NetworkUseGuard guard;
    sockaddr_in local{};
    sockaddr_in target{};
    if (!MakeAddress(server.local, server.localPort, local) || !MakeAddress(server.server, server.serverPort, target)) {
        KX_LOG(true, "QueryDhcpOption invalid address {0} or {1}", server.local, server.server);
        return std::string();
    }
    UdpSocket udp;
    if (udp.Fd() < 0)
        return std::string();
    const int on = 1;
    // Without this option, sending to a broadcast address is refused.
    setsockopt(udp.Fd(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    timeval timeout{};
    timeout.tv_sec = server.receiveTimeoutMs / 1000;
    // 2500 ms becomes 2 s and 500000 µs. A time-out of 0 would let recv wait without limit.
    timeout.tv_usec = (server.receiveTimeoutMs % 1000) * 1000;
    setsockopt(udp.Fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (bind(udp.Fd(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        KX_LOG(true, "QueryDhcpOption bind failed: {0}", errno);
        return std::string();
    }
    const uint32_t transactionId = static_cast<uint32_t>(CUtils::GetCurrentTimeMicro());
    const std::string request = BuildDhcpInform(option, transactionId);
    if (sendto(udp.Fd(), request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&target), sizeof target)
        != static_cast<ssize_t>(request.size()))
        return std::string();
    std::string datagram(kMaxDatagram, '\0');
    // Foreign datagrams count as answers too, so a busy port cannot hold the loop for ever. The
    // time-out applies to each recv, so the whole wait can last several times as long.
    for (int answer = 0; answer < kMaxAnswers; ++answer) {
        const ssize_t received = recv(udp.Fd(), datagram.data(), datagram.size(), 0);
        if (received < 0)
            return std::string(); // error or time-out
        // Cut to the received length, so that bytes left from a longer earlier datagram are not
        // parsed.
        const std::optional<std::string> value =
            ParseDhcpAnswer(datagram.substr(0, static_cast<size_t>(received)), transactionId, option);
        if (value)
            return *value;
    }
    return std::string();
}
