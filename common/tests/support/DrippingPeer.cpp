/*
 * Serves loopback connections with an opening followed by slowly sent zero bytes. Serve handles a
 * connection passed in by m_peer and counts the bytes in an atomic, which AwaitDripping polls from
 * the test's side.
 */
#include "support/DrippingPeer.h"

#include <chrono>
#include <thread>

#include "Network/Socket.h"

namespace korvex::test {

namespace {

using Clock = std::chrono::steady_clock;
// Bytes dripped before a client counts as waiting for the next one.
constexpr int kDrippingFrom = 3;

} // namespace

const std::string DrippingPeer::LongAnswerHead
    = "HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nContent-Length: 100000000\r\n\r\nPK\x03\x04";
const std::string DrippingPeer::HandshakeRecordHead("\x16\x03\x03\x3f\xff", 5);

// m_peer is the last member, so what Serve reads is constructed before it and destroyed after it.
DrippingPeer::DrippingPeer(std::string opening, bool readsRequests,
    std::function<std::string(const std::string& request)> answer)
    : m_opening(std::move(opening))
    , m_readsRequests(readsRequests)
    , m_answer(std::move(answer))
    , m_peer([this](PeerConnection& connection) { Serve(connection); })
{
}

DrippingPeer::~DrippingPeer() = default;

std::string DrippingPeer::SecureUrl(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(m_peer.Port()) + path;
}

// The count covers all connections and is not reset, so later calls return true at once after the
// third byte.
bool DrippingPeer::AwaitDripping(int boundMs) const
{
    const auto until = Clock::now() + std::chrono::milliseconds(boundMs);
    while (m_dripped.load() < kDrippingFrom && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return m_dripped.load() >= kDrippingFrom;
}

void DrippingPeer::Serve(PeerConnection& connection)
{
    // An empty request ends the connection without the opening; an empty answer, or no answer
    // function, leaves the loop and starts the drip.
    while (m_readsRequests) {
        const std::string request = connection.ReadMessage();
        if (request.empty())
            return;
        const std::string whole = m_answer ? m_answer(request) : std::string();
        if (whole.empty())
            break;
        connection.Send(whole);
    }
    connection.Send(m_opening);
    // A send that fails (the client left, the peer is going) closes the socket.
    const auto until = Clock::now() + std::chrono::milliseconds(DripMs);
    // With 40000 ms at 100 ms per byte, at most about 400 bytes are sent.
    while (Clock::now() < until && connection.Socket().IsConnected()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(DripIntervalMs));
        connection.Send(std::string(1, '\0'));
        ++m_dripped;
    }
}

} // namespace korvex::test
