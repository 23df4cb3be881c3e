// Fuzz target: reading HTTP messages from a connection, heads and bodies by length
// or chunks, with the server's limits, over received pieces of varying size. The
// first byte chooses the piece size, whether requests or responses are read, and
// whether each request head is first received as the server does while it waits
// for it without holding a worker.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Network/HTTPInputStream.h"
#include "Diagnostics/exceptions.h"

namespace {

// Hands out the input in pieces of a fixed size; 0 (the peer closed) at the end.
class PieceSource : public InputStream {
public:
    PieceSource(const uint8_t* data, size_t size, size_t piece) : m_data(data), m_size(size), m_piece(piece) {}

    int64_t Read(void* buffer, size_t size) override { return ReadTimeout(buffer, size, 0); }

    int64_t ReadTimeout(void* buffer, size_t size, int) override
    {
        size_t count = std::min({ size, m_piece, m_size - m_position });
        std::memcpy(buffer, m_data + m_position, count);
        m_position += count;
        return static_cast<int64_t>(count);
    }

    size_t Position() const { return m_position; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_piece;
    size_t m_position = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    size_t piece = 1 + (data[0] & 0x3F);
    bool responses = (data[0] & 0x40) != 0;
    bool serverWaits = !responses && (data[0] & 0x80) != 0;
    PieceSource source(data + 1, size - 1, piece);
    HTTPInputStream stream(&source, responses ? "GET" : "");
    stream.SetMaxHeadSize(4096);
    stream.SetMaxBodySize(1 << 20);
    char block[777];
    size_t bodyBytes = 0;
    try {
        for (int message = 0; message < 64; ++message) {
            if (serverWaits && stream.WaitForMessage(0))
                while (!stream.ReceiveHead(0)) {
                }
            // A head received as ready is read without waiting for more bytes.
            const size_t received = source.Position();
            HTTPHeaders& head = stream.ReadHeaders();
            if (serverWaits && source.Position() != received)
                __builtin_trap();
            head.GetRequestTarget();
            stream.DecideBody();
            for (;;) {
                int64_t result = stream.Read(block, sizeof(block));
                if (result < 0)
                    break;
                if (result > static_cast<int64_t>(sizeof(block)))
                    __builtin_trap();
                bodyBytes += static_cast<size_t>(result);
            }
            if (!stream.IsBodyComplete())
                __builtin_trap();
        }
    } catch (const KXException&) {
        // Malformed, cut short or too large: refused.
    }
    // Nothing is made up: the body bytes came from the input, which the stream
    // never reads beyond its end.
    if (bodyBytes > size || source.Position() > size - 1)
        __builtin_trap();
    return 0;
}
