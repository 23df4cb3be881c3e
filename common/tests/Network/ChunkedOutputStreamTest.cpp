#include <gtest/gtest.h>

#include <string>

#include "Network/ChunkedOutputStream.h"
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

} // namespace
