/*
 * Feeds HTTPInputStream from a scripted source that fixes which bytes each receive returns, so
 * heads, bodies and chunks can be cut at awkward places without a network. A test reads a head,
 * then its body until Read turns negative, and may go on with the next message on the same stream.
 * Bytes received beyond the current part stay buffered in the stream, and many tests check just
 * that boundary. Malformed, oversized, cut-off and late messages are listed in a table with the
 * exact failure expected. The source is a local object handed over by address and declared before
 * the stream, so it outlives it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <string>
#include <thread>

#include "Network/HTTPInputStream.h"
#include "Diagnostics/exceptions.h"

namespace {

// A connection as the message stream sees it: pieces of bytes, one per receive,
// then the end (0) or, for a piece "<timeout>", a receive that timed out (-2).
class ScriptedSource : public InputStream {
public:
    // A marker in the script, compared by its text. It is never delivered as data.
    static constexpr const char* TimedOut = "<timeout>";

    explicit ScriptedSource(std::deque<std::string> pieces, int delayMs = 0) : m_pieces(std::move(pieces)), m_delayMs(delayMs) {}

    int64_t Read(void* buffer, size_t size) override { return ReadTimeout(buffer, size, 0); }

    // Hands out at most one piece per call. If the buffer is smaller than the piece, the rest
    // stays in front for the next call, so no byte is lost.
    int64_t ReadTimeout(void* buffer, size_t size, int timeoutMs) override
    {
        // Counted before anything else, so receives that time out or find the end count too.
        ++receives;
        lastTimeout = timeoutMs;
        if (m_delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_delayMs));
        // An exhausted script keeps reporting the end of the connection, however often it is
        // asked.
        if (m_pieces.empty())
            return 0;
        if (m_pieces.front() == TimedOut) {
            m_pieces.pop_front();
            return -2;
        }
        std::string& piece = m_pieces.front();
        size_t count = std::min(size, piece.size());
        piece.copy(static_cast<char*>(buffer), count);
        piece.erase(0, count);
        if (piece.empty())
            m_pieces.pop_front();
        return static_cast<int64_t>(count);
    }

    int receives = 0;
    // Starts at -1, so a test can tell that no receive has happened yet.
    int lastTimeout = -1;

private:
    std::deque<std::string> m_pieces;
    int m_delayMs;
};

// Collects the body until Read reports its end with a negative result. The default block of 7
// seldom matches a chunk or piece, so reads cross their borders. If a read throws, the text
// collected so far is lost with it.
std::string ReadBody(HTTPInputStream& stream, size_t block = 7)
{
    std::string body;
    std::string buffer(block, '\0');
    for (;;) {
        int64_t result = stream.Read(buffer.data(), block);
        if (result < 0)
            return body;
        body.append(buffer.data(), static_cast<size_t>(result));
    }
}

// The code and message of the KXIOException that reading the head and the body throws.
struct Failure {
    bool thrown = false;
    int code = 0;
    std::string message;
    int status = 0;
};

// Reads one whole message and turns a KXIOException into data the tests can compare. Exceptions of
// other types pass through.
Failure ReadMessage(HTTPInputStream& stream)
{
    Failure failure;
    try {
        stream.ReadHeaders();
        ReadBody(stream);
    } catch (const KXIOException& exception) {
        failure.thrown = true;
        failure.code = exception.GetErrorCode();
        failure.message = exception.what();
    }
    // The stream keeps the status itself, so it is asked after the exception has been caught; it
    // isn't part of the exception.
    failure.status = stream.GetFailureStatus();
    return failure;
}

TEST(HTTPInputStreamTest, HeadSplitOverReceivesLeavesTheBodyBuffered)
{
    // The cuts fall inside the name "Host" and inside the CR LF pair before the blank line, so the
    // end of the head is found only if the search spans receives.
    ScriptedSource source({ "POST /a HTTP/1.1\r\nHo", "st: x\r\nContent-Length: 5\r", "\n\r\nhel", "lo" });
    HTTPInputStream stream(&source, "");
    HTTPHeaders& head = stream.ReadHeaders();
    EXPECT_EQ(head.GetFirstLine(), "POST /a HTTP/1.1");
    EXPECT_EQ(head.GetHeader("host"), "x");
    // The third receive brought "hel" along with the end of the head. These 3 bytes must wait in
    // the buffer and come out ahead of "lo".
    EXPECT_EQ(stream.GetBufferedSize(), 3u);
    EXPECT_EQ(ReadBody(stream), "hello");
    EXPECT_TRUE(stream.IsBodyComplete());
}

TEST(HTTPInputStreamTest, ReadWaitsForTheWholeAmount)
{
    ScriptedSource source({ "PUT / HTTP/1.1\r\nContent-Length: 10\r\n\r\n", "01", "234", "56789" });
    HTTPInputStream stream(&source, "");
    stream.ReadHeaders();
    char buffer[16] = {};
    // The buffer would take 16 bytes, but the body ends at 10. One call gathers the pieces of 2, 3
    // and 5 bytes instead of returning after the first.
    EXPECT_EQ(stream.Read(buffer, sizeof(buffer)), 10);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    EXPECT_EQ(stream.Read(buffer, sizeof(buffer)), -1);
}

// A request without a length has an empty body. Waiting for the connection to end is reserved for
// responses.
TEST(HTTPInputStreamTest, LengthlessAndZeroLengthRequestsHaveEmptyBodies)
{
    for (const char* request : { "GET / HTTP/1.1\r\n\r\n", "POST / HTTP/1.1\r\nContent-Length: 0\r\n\r\n" }) {
        ScriptedSource source({ request });
        HTTPInputStream stream(&source, "");
        stream.ReadHeaders();
        EXPECT_EQ(ReadBody(stream), "") << request;
        EXPECT_TRUE(stream.IsBodyComplete()) << request;
    }
}

// The encoding name is matched without regard to case and the text after the semicolon in a size
// line is skipped. Blocks of 3 make one read take the end of "hello" together with the start of "
// world".
TEST(HTTPInputStreamTest, ChunkedBodiesWithExtensionsAndTrailers)
{
    ScriptedSource source({ "POST / HTTP/1.1\r\nTransfer-Encoding: Chunked\r\n\r\n5;name=value\r\nhello\r\n6\r\n world\r\n",
        "0\r\nX-Checksum: 42\r\n\r\n" });
    HTTPInputStream stream(&source, "");
    HTTPHeaders& head = stream.ReadHeaders();
    EXPECT_EQ(ReadBody(stream, 3), "hello world");
    // The trailer is added to the head returned earlier: the reference points to the stream's own
    // headers, which change while the body is read.
    EXPECT_EQ(head.GetHeader("X-Checksum"), "42");
    EXPECT_TRUE(stream.IsBodyComplete());
}

TEST(HTTPInputStreamTest, NextMessageAfterAChunkedBodyIsKept)
{
    // The last chunk without trailer, followed at once by the next request.
    ScriptedSource source({ "POST /1 HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\nGET /2 HTTP/1.1\r\nHost: h\r\n\r\n" });
    HTTPInputStream stream(&source, "");
    stream.ReadHeaders();
    // The end of the body must use up the blank line after the zero chunk and no more. Reading on
    // would take the second request's lines for trailers.
    EXPECT_EQ(ReadBody(stream), "abc");
    EXPECT_EQ(stream.ReadHeaders().GetFirstLine(), "GET /2 HTTP/1.1");
    EXPECT_EQ(ReadBody(stream), "");
}

TEST(HTTPInputStreamTest, PipelinedRequestsAfterLengthBodies)
{
    ScriptedSource source({ "POST /1 HTTP/1.1\r\nContent-Length: 2\r\n\r\nabGET /2 HTTP/1.1\r\n\r\nGET /3 HTTP/1.1\r\n\r\n" });
    HTTPInputStream stream(&source, "");
    stream.ReadHeaders();
    EXPECT_EQ(ReadBody(stream), "ab");
    EXPECT_EQ(stream.ReadHeaders().GetRequestTarget(), "/2");
    ReadBody(stream);
    EXPECT_EQ(stream.ReadHeaders().GetRequestTarget(), "/3");
    // All three requests came with the first receive, so the later ones must be served from the
    // buffer. Another receive on a live connection could wait for bytes that nobody sends.
    EXPECT_EQ(source.receives, 1);
}

// After 1 of 4 body bytes the next head can't begin yet. Without the refusal the rest of the body
// would be parsed as a head.
TEST(HTTPInputStreamTest, HeadersAgainBeforeTheBodyEndsIsRefused)
{
    ScriptedSource source({ "POST / HTTP/1.1\r\nContent-Length: 4\r\n\r\nab" });
    HTTPInputStream stream(&source, "");
    stream.ReadHeaders();
    char buffer[1];
    stream.Read(buffer, 1);
    EXPECT_THROW(stream.ReadHeaders(), KXException);
}

// The request method or the status rules out a body, even where Content-Length names 10 bytes:
// HEAD and an accepted CONNECT by the method, 100, 204 and 304 by the status.
TEST(HTTPInputStreamTest, ResponsesWithoutBody)
{
    struct Case {
        const char* method;
        const char* head;
    };
    const Case cases[] = {
        { "HEAD", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n" },
        { "GET", "HTTP/1.1 204 No Content\r\nContent-Length: 10\r\n\r\n" },
        { "GET", "HTTP/1.1 304 Not Modified\r\nContent-Length: 10\r\n\r\n" },
        { "CONNECT", "HTTP/1.1 200 Connection established\r\n\r\n" },
        { "HEAD", "HTTP/1.1 200 OK\r\n\r\n" },
        { "GET", "HTTP/1.1 100 Continue\r\n\r\n" },
        { "GET", "HTTP/1.1 204 No Content\r\n\r\n" },
        { "GET", "HTTP/1.1 304 Not Modified\r\n\r\n" },
    };
    for (const Case& c : cases) {
        // What follows the head is the next answer, not a body.
        const std::string next = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nnext";
        ScriptedSource source({ c.head + next });
        HTTPInputStream stream(&source, c.method);
        stream.ReadHeaders();
        EXPECT_EQ(ReadBody(stream), "") << c.head;
        EXPECT_FALSE(stream.IsBodyUntilClose()) << c.head;
        // The whole next answer must still be in the buffer. Had the 10 announced bytes been read,
        // it would be cut short.
        EXPECT_EQ(stream.GetBufferedSize(), next.size()) << c.head;
    }
}

TEST(HTTPInputStreamTest, ResponseWithoutLengthRunsUntilTheConnectionEnds)
{
    ScriptedSource source({ "HTTP/1.1 200 OK\r\nKeep-Alive: timeout=5\r\n\r\nfirst ", "second, ", std::string(3000, 'x') });
    HTTPInputStream stream(&source, "GET");
    stream.ReadHeaders();
    // The length is reported as -1, unknown, and stays open until the source reports its end.
    EXPECT_EQ(stream.GetLengthRemaining(), -1);
    EXPECT_EQ(ReadBody(stream, 5), "first second, " + std::string(3000, 'x'));
    EXPECT_TRUE(stream.IsBodyUntilClose());
    EXPECT_TRUE(stream.IsBodyComplete());
    char buffer[4];
    EXPECT_EQ(stream.Read(buffer, sizeof buffer), -1);
    // The connection is gone with the body: there is no next message.
    EXPECT_THROW(stream.ReadHeaders(), KXIOException);
}

TEST(HTTPInputStreamTest, ClosedStreamRefusesReading)
{
    ScriptedSource source({ "GET / HTTP/1.1\r\n\r\n" });
    HTTPInputStream stream(&source, "");
    // Closing comes before any reading, so both calls must fail even though the source still has a
    // complete request to give.
    stream.Close();
    char buffer[4];
    EXPECT_THROW(stream.ReadHeaders(), KXIOException);
    EXPECT_THROW(stream.Read(buffer, 4), KXIOException);
}

TEST(HTTPInputStreamTest, ReceivesWaitTheTimeOut)
{
    ScriptedSource source({ "GET / HTTP/1.1\r\n\r\n" });
    HTTPInputStream stream(&source, "");
    stream.SetTimeout(1234);
    stream.ReadHeaders();
    // Each receive is given the stream's time-out. A message deadline, if set, can shorten it, as
    // the trickling test shows.
    EXPECT_EQ(source.lastTimeout, 1234);
}

// Messages that are refused, with the code, message and status of the failure.
struct RefusedCase {
    // gtest makes it part of the test's name, so it must be unique in the table and consist of
    // letters and digits.
    const char* name;
    std::deque<std::string> pieces;
    // The method of the request being answered, which decides whether a response may have a body.
    const char* method;
    int code;
    const char* message;
    // It is 0 where the failure has no status to offer, as when a connection closes or idles
    // before its first byte. The same events inside a head give 400 and 408.
    int status;
};

// Test names and failure reports show the case's name.
void PrintTo(const RefusedCase& c, std::ostream* out)
{
    *out << c.name;
}

class HTTPInputStreamRefusalTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(HTTPInputStreamRefusalTest, FailsWithCodeMessageAndStatus)
{
    const RefusedCase& c = GetParam();
    ScriptedSource source(c.pieces);
    HTTPInputStream stream(&source, c.method);
    // The table is built around these two limits, so changing them means changing its oversized
    // messages too.
    stream.SetMaxHeadSize(1024);
    stream.SetMaxBodySize(4096);
    Failure failure = ReadMessage(stream);
    // Must hold before the rest is compared, because without an exception the other fields just
    // keep their defaults.
    ASSERT_TRUE(failure.thrown);
    EXPECT_EQ(failure.code, c.code);
    EXPECT_EQ(failure.message, c.message);
    EXPECT_EQ(failure.status, c.status);
}

// With its first line it comes to 2024 bytes and has no line end, so the head passes the limit of
// 1024 while still incomplete.
const std::string LongLine = "GET / HTTP/1.1\r\nX-Long: " + std::string(2000, 'a');

// The oversized bodies exceed the limit of 4096 by one byte: a length of 4097, chunks of hex 800
// and 801 (2048 + 2049), and 4000 + 97 bytes up to the close. In the chunked case the second size
// line alone is enough, as its data never follows. A signed length such as +5 is refused here,
// although the integer lookup of HTTPHeaders accepts a plus sign. A body cut off by the close
// gives status 0, one that times out gives 408.
INSTANTIATE_TEST_SUITE_P(Messages, HTTPInputStreamRefusalTest,
    testing::Values(
        RefusedCase { "ClosedBeforeAnything", {}, "", -78415615, "Connection closed before headers was received.", 0 },
        RefusedCase { "ClosedInsideTheHead", { "GET / HT" }, "", -78415615, "Connection closed before headers was received.", 400 },
        RefusedCase { "IdleTimeOut", { ScriptedSource::TimedOut }, "", -2, "Receiving headers timedout.", 0 },
        RefusedCase { "TimeOutInsideTheHead", { "GET /", ScriptedSource::TimedOut }, "", -2, "Receiving headers timedout.", 408 },
        RefusedCase { "EndlessHeaderLine", { LongLine, LongLine }, "", 0, "Request header fields too large", 431 },
        RefusedCase { "LengthNotANumber", { "POST / HTTP/1.1\r\nContent-Length: abc\r\n\r\n" }, "", 0,
            "Invalid request. Unexpected content length value", 400 },
        RefusedCase { "NegativeLength", { "POST / HTTP/1.1\r\nContent-Length: -5\r\n\r\n" }, "", 0,
            "Invalid request. Invalid content length value", 400 },
        RefusedCase { "SignedLength", { "POST / HTTP/1.1\r\nContent-Length: +5\r\n\r\nhello" }, "", 0,
            "Invalid request. Unexpected content length value", 400 },
        RefusedCase { "OverflowingLength", { "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n" }, "", 0,
            "Invalid request. Unexpected content length value", 400 },
        RefusedCase { "ConflictingLengths", { "POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello!" }, "", 0,
            "Invalid request. Conflicting content length values", 400 },
        RefusedCase { "ConflictingLengthList", { "POST / HTTP/1.1\r\nContent-Length: 5, 6\r\n\r\nhello!" }, "", 0,
            "Invalid request. Conflicting content length values", 400 },
        RefusedCase { "LengthAndChunked", { "POST / HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" }, "", 0,
            "Invalid request. Content-Length together with Transfer-Encoding", 400 },
        RefusedCase { "OtherEncoding", { "POST / HTTP/1.1\r\nTransfer-Encoding: gzip, chunked\r\n\r\n" }, "", 0,
            "Unsupported transfer encoding: gzip, chunked", 400 },
        RefusedCase { "TwoEncodingHeaders", { "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: identity\r\n\r\n" }, "", 0,
            "Unsupported transfer encoding: chunked", 400 },
        RefusedCase { "BodyTooLarge", { "POST / HTTP/1.1\r\nContent-Length: 4097\r\n\r\n" }, "", 0, "Request body too large", 413 },
        RefusedCase { "ChunksTooLarge", { "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n800\r\n" + std::string(2048, 'x') + "\r\n801\r\n" },
            "", 0, "Request body too large", 413 },
        RefusedCase { "ChunkSizeNotHex", { "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n" }, "", 0, "Invalid chunk size", 400 },
        RefusedCase { "NegativeChunkSize", { "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n-1\r\n" }, "", 0, "Invalid chunk size", 400 },
        RefusedCase { "PrefixedChunkSize", { "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0x5\r\nhello\r\n0\r\n\r\n" }, "", 0,
            "Invalid chunk size", 400 },
        RefusedCase { "HugeChunkSize", { "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffffff\r\n" }, "", 0,
            "Invalid chunk size", 400 },
        RefusedCase { "ChunkDataLongerThanItsSize", { "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabcdef\r\n0\r\n\r\n" }, "", 0,
            "Invalid chunk: data longer than its size", 400 },
        RefusedCase { "ChunkHeaderMissing", { "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n" }, "", 0,
            "Stream terminated before chunk header found", 400 },
        RefusedCase { "EndOfChunkedBodyMissing", { "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\nX-A: 1\r\n" }, "", 0,
            "Body termination not found", 400 },
        RefusedCase { "BodyCutShort", { "POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc" }, "", 0,
            "Connection closed before response fully received", 0 },
        RefusedCase { "BodyTimedOut", { "POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc", ScriptedSource::TimedOut }, "", -2,
            "Connection closed before response fully received", 408 },
        RefusedCase { "BareLineFeed", { "GET / HTTP/1.1\nX-A: 1\r\nHost: h\r\n\r\n" }, "", 0, "Invalid request. Malformed head", 400 },
        RefusedCase { "BareCarriageReturn", { "GET / HTTP/1.1\r\nX-A: 1\rHost: h\r\n\r\n" }, "", 0, "Invalid request. Malformed head", 400 },
        RefusedCase { "FoldedLine", { "GET / HTTP/1.1\r\nX-A: 1\r\n Transfer-Encoding: chunked\r\n\r\n" }, "", 0,
            "Invalid request. Malformed head", 400 },
        RefusedCase { "NulInHead", { std::string("GET / HTTP/1.1\r\nX-A: a\0b\r\n\r\n", 29) }, "", 0, "Invalid request. Malformed head", 400 },
        // A stream that reads requests takes no body up to the connection's end.
        RefusedCase { "ResponseWithoutLengthAmongRequests", { "HTTP/1.1 200 OK\r\n\r\nbody" }, "", 0,
            "Invalid request. Missing Transfer-Encoding or Content-Length", 0 },
        RefusedCase { "UntilCloseBodyTimedOut", { "HTTP/1.1 200 OK\r\n\r\nabc", ScriptedSource::TimedOut }, "GET", -2,
            "Connection closed before response fully received", 408 },
        RefusedCase { "UntilCloseBodyTooLarge", { "HTTP/1.1 200 OK\r\n\r\n", std::string(4000, 'x'), std::string(97, 'x') }, "GET", 0,
            "Request body too large", 413 }),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST(HTTPInputStreamTest, TricklingPeerHitsTheMessageDeadline)
{
    // One byte per receive, 5 ms apart: the whole head may take at most 60 ms.
    std::deque<std::string> bytes;
    for (char c : std::string("GET / HTTP/1.1\r\nX-Slow: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n\r\n"))
        bytes.emplace_back(1, c);
    // At 5 ms a byte, the 16 bytes of the first line alone take 80 ms, so the head can't be
    // complete within 60.
    ScriptedSource source(bytes, 5);
    HTTPInputStream stream(&source, "");
    // The limit for a single receive is far away and each receive does bring a byte, so only the
    // deadline for the whole message can end this.
    stream.SetTimeout(60000);
    stream.SetMessageTimeout(60);
    Failure failure = ReadMessage(stream);
    EXPECT_TRUE(failure.thrown);
    EXPECT_EQ(failure.status, 408);
    // About 12 receives fit into 60 ms. The limit of 30 leaves room and still shows that reading
    // stopped early.
    EXPECT_LT(source.receives, 30);
    // The wait passed to the source is cut to the time left for the message, otherwise one silent
    // receive could last the full 60000 ms.
    EXPECT_LE(source.lastTimeout, 60);
}

// Two answers follow each other on one stream, the first ended by its length and the second by the
// zero chunk. How the first body ended must not carry over to the second.
TEST(HTTPInputStreamTest, ResponseBodiesByLengthAndChunks)
{
    ScriptedSource source({ "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nde\r\n0\r\n\r\n" });
    HTTPInputStream stream(&source, "GET");
    EXPECT_EQ(stream.ReadHeaders().GetStatusCode(), 200);
    EXPECT_EQ(ReadBody(stream), "abc");
    stream.ReadHeaders();
    EXPECT_EQ(ReadBody(stream), "de");
}

} // namespace
