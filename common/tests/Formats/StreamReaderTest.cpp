// The stream reader's buffer: what the mark keeps, how the buffer grows, and what
// a failing stream leaves behind.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "Formats/StreamReader.h"
#include "Streams/InputStream.h"
#include "Streams/StringInputStream.h"
#include "Diagnostics/exceptions.h"

namespace {

// Answers "nothing this time" (0) before every piece of `step` bytes and throws
// once `failAt` bytes have been handed out.
class AwkwardStream : public InputStream {
public:
    // With the default `failAt` of npos the position can never reach the limit, so the stream ends
    // normally instead of throwing.
    AwkwardStream(std::string data, size_t step, size_t failAt = std::string::npos)
        : m_data(std::move(data)), m_step(step), m_failAt(failAt)
    {
    }
    // The failure and end checks come before the call counter, so neither is preceded by an empty
    // read. With "abcdef", step 3 and `failAt` 3, the calls give 0, then "abc", then the
    // exception.
    int64_t Read(void* buffer, size_t size) override
    {
        if (m_position >= m_failAt)
            throw KXException(0, "Stream broke");
        if (m_position >= m_data.size())
            return -1;
        if ((m_calls++ % 2) == 0)
            return 0;
        // `failAt` does not shorten a piece: with step 4 and `failAt` 3, four bytes go out and the
        // next call throws.
        const size_t count = std::min({size, m_step, m_data.size() - m_position});
        std::memcpy(buffer, m_data.data() + m_position, count);
        m_position += count;
        return static_cast<int64_t>(count);
    }

private:
    std::string m_data;
    size_t m_step;
    size_t m_failAt;
    size_t m_position = 0;
    int m_calls = 0;
};

// Makes `FetchData` callable from a test, so a keep length can be passed that ordinary reading
// would not produce.
class OpenStreamReader : public StreamReader {
public:
    using StreamReader::FetchData;
    using StreamReader::StreamReader;
};

std::string Digits(size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += static_cast<char>('0' + i % 10);
    return text;
}

TEST(StreamReader, AMarkAtTheStartKeepsEverythingAndDoublesTheBuffer)
{
    const std::string data = Digits(10000);
    StringInputStream stream(data);
    StreamReader reader(&stream);
    EXPECT_EQ(4096u, reader.GetBufferSize());
    std::string read;
    for (int c; (c = reader.NextChar()) != -1;)
        read += static_cast<char>(c);
    EXPECT_EQ(data, read);
    // The mark never leaves the first byte, so nothing may be dropped: 4096 grows to 8192, still
    // short of 10000, and then to 16384.
    EXPECT_EQ(16384u, reader.GetBufferSize());
    EXPECT_EQ(10000, reader.end - reader.begin);
    EXPECT_EQ(data[0], reader.Move(-10000));
}

TEST(StreamReader, AMarkThatFollowsLetsOldDataGo)
{
    const std::string data = Digits(100000);
    StringInputStream stream(data);
    StreamReader reader(&stream);
    size_t count = 0;
    while (reader.NextChar() != -1) {
        // Everything before the mark may be discarded at a refill, which is why 100000 bytes pass
        // through the initial 4096.
        reader.mark = reader.position;
        ++count;
    }
    EXPECT_EQ(data.size(), count);
    EXPECT_EQ(4096u, reader.GetBufferSize());
}

TEST(StreamReader, TokensAndNumbersStraddleRefills)
{
    // Pieces of 7 bytes with empty reads between them; the mark follows the
    // position, so each refill drops what lies before the token being read.
    std::string data;
    // The text comes to 6190 bytes, more than the buffer holds, so it cannot be read without
    // dropping old data.
    for (int i = 0; i < 300; ++i)
        data += "word" + std::to_string(i) + " 12345.678e-3;";
    AwkwardStream stream(data, 7);
    StreamReader reader(&stream);
    reader.SetWhiteSpace(" ;");
    for (int i = 0; i < 300; ++i) {
        reader.mark = reader.position;
        std::string token;
        ASSERT_EQ(0, reader.ReadToken(token, 0));
        ASSERT_EQ("word" + std::to_string(i), token);
        reader.mark = reader.position;
        double value = 0;
        // "12345.678e-3" is 12 characters long, and the exponent turns it into 12.345678.
        ASSERT_EQ(12, reader.ReadDouble(value));
        ASSERT_DOUBLE_EQ(12.345678, value);
    }
    EXPECT_EQ(-1, reader.SkipWhiteSpace());
    EXPECT_TRUE(reader.IsEnd());
    EXPECT_EQ(4096u, reader.GetBufferSize());
}

TEST(StreamReader, KeepingMoreThanItHoldsThrows)
{
    const std::string data = "abc";
    StringInputStream stream(data);
    OpenStreamReader reader(&stream);
    size_t length = 0;
    try {
        // Nothing has been read yet, so the reader holds zero bytes and keeping even one is too
        // many. The throw must leave it usable, as the peek afterwards shows.
        reader.FetchData(1, &length);
        FAIL() << "no exception";
    } catch (const KXException& error) {
        EXPECT_STREQ("Keep length is larger than data", error.what());
        EXPECT_EQ(0, error.GetErrorCode());
    }
    EXPECT_EQ('a', reader.PeekChar());
}

TEST(StreamReader, AStreamFailureLeavesTheKeptBytesReadable)
{
    AwkwardStream stream("abcdef", 3, 3);
    StreamReader reader(&stream);
    EXPECT_EQ('a', reader.NextChar());
    // Marking after 'a' makes "bc" the bytes to keep when the next refill fails.
    reader.mark = reader.position;
    EXPECT_EQ('b', reader.NextChar());
    EXPECT_EQ('c', reader.NextChar());
    EXPECT_THROW(reader.NextChar(), KXException);
    // `Move` returns the character at the new position without consuming it, so `NextChar` gives
    // 'b' once more.
    EXPECT_EQ('b', reader.Move(-2));
    EXPECT_EQ('b', reader.NextChar());
    EXPECT_EQ('c', reader.NextChar());
}

} // namespace
