#pragma once
// A server on 127.0.0.1 that sends the bytes of an answer one at a time, each far
// inside the client's wait for it, as a slow or hostile server can: a wait per
// receive never ends such a transfer. It drips for DripMs at most, so that a test
// whose client nothing else stops still ends.
#include <atomic>
#include <functional>
#include <string>

#include "support/LoopbackPeer.h"

namespace korvex::test {

class DrippingPeer {
public:
    static constexpr int DripIntervalMs = 100;
    static constexpr int DripMs = 40000;
    // A head of a 200 answer with a long body, whose bytes then drip.
    static const std::string LongAnswerHead;
    // A TLS record header of a long handshake message, whose bytes then drip.
    static const std::string HandshakeRecordHead;

    // Answers every connection with `opening`, after reading a request when
    // `readsRequests`, and then drips a zero byte every DripIntervalMs. A request
    // that `answer` (when given) answers with a whole answer is answered so
    // instead, and the next request on the connection is read.
    DrippingPeer(std::string opening, bool readsRequests,
        std::function<std::string(const std::string& request)> answer = nullptr);
    ~DrippingPeer();
    DrippingPeer(const DrippingPeer&) = delete;
    DrippingPeer& operator=(const DrippingPeer&) = delete;

    int Port() const { return m_peer.Port(); }
    // "http://127.0.0.1:<port>" or "https://..." followed by the path.
    std::string Url(const std::string& path) const { return m_peer.Url(path); }
    std::string SecureUrl(const std::string& path) const;
    // Waits up to boundMs until a few bytes have dripped, so that the client waits
    // for the next one; false when none came.
    bool AwaitDripping(int boundMs = 30000) const;

private:
    void Serve(PeerConnection& connection);

    std::string m_opening;
    bool m_readsRequests;
    std::function<std::string(const std::string&)> m_answer;
    std::atomic<int> m_dripped{0};
    LoopbackPeer m_peer;
};

} // namespace korvex::test
