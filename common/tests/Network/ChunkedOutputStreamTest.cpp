#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "Network/ChunkedOutputStream.h"
#include "Network/ChunkedStreamBuffer.h"
#include "Streams/StringOutputStream.h"
#include "Diagnostics/exceptions.h"

namespace {

// Records what reaches the target, and whether it was flushed and closed.
class RecordingTarget : public StringOutputStream {
public:
    RecordingTarget() : StringOutputStream(text) {}
    void Flush() override { ++flushes; }
    void Close() override { ++closes; }
    std::string text;
    int flushes = 0;
    int closes = 0;
};

TEST(ChunkedOutputStreamTest, EveryWriteIsOneChunkAndCloseEndsTheBody)
{
    RecordingTarget target;
    {
        ChunkedOutputStream stream(&target);
        stream.Write("hello", 5);
        stream.Write("", 0);
        stream.PutByte('!');
        stream.Write(std::string(26, 'z').data(), 26);
        stream.Close();
        stream.Close();
        EXPECT_TRUE(stream.IsClosed());
    }
    EXPECT_EQ(target.text, "5\r\nhello\r\n1\r\n!\r\n1a\r\n" + std::string(26, 'z') + "\r\n0\r\n\r\n");
    EXPECT_EQ(target.closes, 1);
    EXPECT_EQ(target.flushes, 1);
}

TEST(ChunkedOutputStreamTest, DestructionClosesAndWritingAfterCloseFails)
{
    RecordingTarget target;
    {
        ChunkedOutputStream stream(&target);
        stream.Write("ab", 2);
    }
    EXPECT_EQ(target.text, "2\r\nab\r\n0\r\n\r\n");

    ChunkedOutputStream closed(&target);
    closed.Close();
    try {
        closed.Write("x", 1);
        FAIL();
    } catch (const KXIOException& exception) {
        EXPECT_STREQ(exception.what(), "Chunked output stream is already closed");
    }
}

// Keeps each write apart.
class WriteLog : public OutputStream {
public:
    void Write(const char* data, size_t size) override { writes.emplace_back(data, size); }
    std::string All() const
    {
        std::string all;
        for (const std::string& write : writes)
            all += write;
        return all;
    }
    std::vector<std::string> writes;
};

// The chunked form of `body` in chunks of `chunkSize` data bytes, then the last chunk.
std::string Framed(const std::string& body, size_t chunkSize)
{
    std::string framed;
    for (size_t at = 0; at < body.size(); at += chunkSize)
        ChunkedOutputStream::AppendChunk(framed, body.data() + at, std::min(chunkSize, body.size() - at));
    return framed + ChunkedOutputStream::LastChunk;
}

TEST(ChunkedStreamBufferTest, FullChunksGoOutTogetherAfterTheHead)
{
    // Chunks of 100,000 bytes: two fit one write. Sizes around whole chunks, and
    // around the end of a write, keep the chunks and the order of the bytes.
    const size_t chunk = 100000;
    struct Case {
        size_t bodySize;
        size_t writes;
    };
    for (const Case& c : { Case { 0, 1 }, Case { 7, 1 }, Case { chunk, 1 }, Case { chunk + 1, 1 }, Case { 2 * chunk, 1 },
             Case { 2 * chunk + 1, 2 }, Case { 4 * chunk + 50000, 3 } }) {
        std::string body(c.bodySize, '\0');
        for (size_t i = 0; i < body.size(); ++i)
            body[i] = static_cast<char>('a' + i % 26);
        WriteLog target;
        ChunkedStreamBuffer buffer(target, "HEAD\r\n\r\n", chunk);
        std::ostream out(&buffer);
        // In pieces of many sizes, as a writer hands over its tokens.
        for (size_t at = 0, piece = 1; at < body.size(); at += piece, piece = piece % 70001 + 997)
            out.write(body.data() + at, static_cast<std::streamsize>(std::min(piece, body.size() - at)));
        EXPECT_TRUE(buffer.Finish()) << c.bodySize;
        EXPECT_EQ(target.writes.size(), c.writes) << c.bodySize;
        EXPECT_EQ(target.All(), "HEAD\r\n\r\n" + Framed(body, chunk)) << c.bodySize;
    }
}

} // namespace
