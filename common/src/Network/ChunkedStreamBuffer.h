#pragma once
// A standard stream buffer that writes a body in the chunked transfer coding
// straight into its own frame, so that each byte is copied once before it is
// sent. A chunk goes out in one write when it holds `chunkSize` data bytes and
// more follow; the first one carries the prefix (a response head) in the same
// write. Finish sends the rest as the last data chunk together with the last
// chunk, so a body that fits one chunk leaves in a single write with its head.
// A write that fails (the peer is gone) makes the stream fail and drops what
// follows. Flushing the standard stream sends nothing early.
#include <streambuf>
#include <string>

#include "Streams/OutputStream.h"

class ChunkedStreamBuffer : public std::streambuf {
public:
    // The target is borrowed.
    ChunkedStreamBuffer(OutputStream& target, std::string&& prefix, size_t chunkSize);
    ChunkedStreamBuffer(const ChunkedStreamBuffer&) = delete;
    ChunkedStreamBuffer& operator=(const ChunkedStreamBuffer&) = delete;

    // Sends what is left and the last chunk, once; false when a write failed.
    bool Finish();

protected:
    int_type overflow(int_type character) override;
    // The writer hands over a token at a time: one copy while it fits the chunk.
    std::streamsize xsputn(const char_type* data, std::streamsize count) override;

private:
    // Frames the put area's bytes as one chunk (none when empty) behind the prefix
    // not yet sent, adds `trailer` and writes it all; the put area is empty after.
    void SendChunk(const char* trailer, size_t trailerLength);

    OutputStream& m_target;
    // The prefix, room for a chunk's size line, the data, room for its end and
    // the last chunk.
    std::string m_frame;
    size_t m_prefixLength;
    size_t m_chunkSize;
    bool m_failed = false;
    bool m_finished = false;
};
