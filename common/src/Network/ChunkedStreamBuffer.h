#pragma once
// A standard stream buffer that writes a body in the chunked transfer coding
// straight into its own frame, so that each byte is copied once into it before it
// is sent. A chunk holds `chunkSize` data bytes at most; full chunks are framed
// in place one after another, and the frame goes out in one write when it holds
// as many of them as fit in BatchBytes (at least one) and more follow: the
// client is woken once for them, not once a chunk. The first write carries the
// prefix (a response head). Finish sends the rest with the last chunk, so a body
// that fits one write leaves in a single write with its head.
// A write that fails (the peer is gone) makes the stream fail and drops what
// follows. Flushing the standard stream sends nothing early.
#include <streambuf>
#include <string>

#include "Streams/OutputStream.h"

class ChunkedStreamBuffer : public std::streambuf {
public:
    // The most framed bytes kept for one write (more for a single larger chunk).
    static constexpr size_t BatchBytes = 256 * 1024;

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
    // Frames the put area's bytes as one chunk (none when empty) behind what the
    // frame holds already.
    void CloseChunk();
    // Writes what the frame holds, with `trailer` after it; the frame is empty after.
    void Send(const char* trailer, size_t trailerLength);
    // Points the put area at the room for the next chunk's data.
    void NextChunk();

    OutputStream& m_target;
    // The prefix and the chunks framed so far, then room for the next chunk's size
    // line, its data, its end and the last chunk.
    std::string m_frame;
    // The bytes of the frame that are ready to go.
    size_t m_filled;
    // The frame's size once it holds a batch of chunks.
    size_t m_batchFrameSize = 0;
    size_t m_chunkSize;
    bool m_failed = false;
    bool m_finished = false;
};
