/*
 * Runs a real HTTPServer on a local port and checks what HTTPRequest puts on the wire for each way
 * of answering, along with what a handler can learn from the request. A test supplies a lambda
 * that the fixture's single route calls, sends raw request text and compares the parsed response.
 * The lambda runs on a serving thread, so what it observes travels back through `notes`, captured
 * locals or promises. Tests that need only one plain exchange go through `Call`; those that
 * pipeline requests, read interim answers or leave early drive a LoopbackClient themselves.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/socket.h>

#include <json/reader.h>
#include <json/value.h>

#include "Network/HTTPRequest.h"
#include "Network/HTTPServer.h"
#include "Network/MultipartBody.h"
#include "Network/NetAddress.h"
#include "Streams/FileInputStream.h"
#include "Streams/OutputStream.h"
#include "Diagnostics/exceptions.h"
#include "Formats/CompactJsonWriter.h"
#include "Formats/JsonUtils.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"
#include "Library/utils.h"

using korvex::test::Exchange;
using korvex::test::FunctionHandler;
using korvex::test::HttpResponse;
using korvex::test::LoopbackClient;

namespace {

// A server whose one route "test" runs the handler the test sets; what the
// handler notes goes to `notes`.
class HTTPRequestTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The route is registered before the server starts, so the first request already finds it.
        server.RegisterRequestHandler(route, L"test/(rest*)");
        port = korvex::test::StartOnFreePort(server);
        // A fatal failure in SetUp keeps the test body from running, so no test tries to connect
        // to port 0.
        ASSERT_NE(port, 0);
    }

    // Stores the function in `handler`, then sends one request and returns the parsed answer.
    // `extra` must consist of whole header lines, each ending in CRLF, because the blank line that
    // closes the head follows it directly. No Content-Length is added for `body`; a caller that
    // sends one states its length or transfer coding in `extra`.
    HttpResponse Call(std::function<void(HTTPRequest&)> function, const std::string& method = "GET", const std::string& extra = "",
        const std::string& body = "")
    {
        handler = std::move(function);
        return Exchange(port, method + " /test HTTP/1.1\r\nHost: localhost\r\n" + extra + "\r\n" + body);
    }

    // Appends the text and a semicolon, so tests compare the whole sequence at once: a missing,
    // extra or reordered note changes the string. Tests that make several calls clear `notes`
    // between them.
    void Note(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(notesLock);
        notes += text + ";";
    }

    // Declared ahead of `route` and `server`, so it is destroyed after both of them.
    std::function<void(HTTPRequest&)> handler;
    // The lambda looks up `handler` at each request instead of copying it, so a test can swap the
    // function between requests without registering the route again.
    FunctionHandler route { [this](HTTPRequest& request) { handler(request); } };
    HTTPServer server { "Responding" };
    int port = 0;
    std::mutex notesLock;
    std::string notes;
};

// An empty message makes the server choose the phrase from the code, with "Unknown" for codes such
// as 417 and 431. A given message is percent-encoded byte by byte as UTF-8: the colon becomes %3A
// and the two bytes C5 99 become %C5%99, while spaces stay.
TEST_F(HTTPRequestTest, StatusLinesAndReasons)
{
    struct Case {
        int status;
        const char* message;
        const char* statusLine;
    };
    const Case cases[] = {
        { 404, "Not Found", "HTTP/1.1 404 Not Found" },
        { 204, "", "HTTP/1.1 204 No Content" },
        { 417, "", "HTTP/1.1 417 Unknown" },
        { 431, "", "HTTP/1.1 431 Unknown" },
        { 400, "bad: value", "HTTP/1.1 400 bad%3A value" },
        { 409, "p\xC5\x99\xC3\xADli\xC5\xA1", "HTTP/1.1 409 p%C5%99%C3%ADli%C5%A1" },
        { 200, "a\r\nX-Injected: 1", "HTTP/1.1 200 a%0D%0AX-Injected%3A 1" },
    };
    for (const Case& c : cases) {
        HttpResponse response = Call([&](HTTPRequest& request) { request.Respond(c.status, c.message); });
        EXPECT_EQ(response.head.substr(0, response.head.find("\r\n")), c.statusLine);
        EXPECT_EQ(response.Header("Content-Length"), "0");
        EXPECT_FALSE(response.HasHeader("X-Injected"));
        EXPECT_EQ(response.body, "");
    }
}

// Without the handler's help an answer gets default cross-origin and cache headers.
// SetAllowCrossRequest(false) drops the first, and a value the handler adds itself takes the place
// of the default.
TEST_F(HTTPRequestTest, CrossOriginAndCacheHeaders)
{
    HttpResponse response = Call([](HTTPRequest& request) {
        request.SetAllowCrossRequest(false);
        request.Respond(200);
    });
    EXPECT_FALSE(response.HasHeader("Access-Control-Allow-Origin"));
    EXPECT_EQ(response.Header("Cache-Control"), "no-cache, no-store");

    response = Call([](HTTPRequest& request) {
        request.AddResponseHeader("Access-Control-Allow-Origin", "https://korvex.example");
        request.AddResponseHeader("Cache-Control", "max-age=10");
        request.Respond(200);
    });
    EXPECT_EQ(response.Header("Access-Control-Allow-Origin"), "https://korvex.example");
    EXPECT_EQ(response.Header("Cache-Control"), "max-age=10");
    // Equal first and last positions mean the name occurs once, so the default was replaced and
    // not sent next to the handler's value. The check above already rules out that both searches
    // found nothing.
    EXPECT_EQ(response.head.find("Cache-Control"), response.head.rfind("Cache-Control"));
}

// Adding a header again replaces its value, and names match regardless of case, so "x-one"
// overwrites "X-One". An empty value removes the header.
TEST_F(HTTPRequestTest, AddResponseHeaderReplacesAndRemoves)
{
    HttpResponse response = Call([](HTTPRequest& request) {
        request.AddResponseHeader("X-One", "1");
        request.AddResponseHeader("x-one", "2");
        request.AddResponseHeader("X-Two", "2");
        request.AddResponseHeader("X-Two", "");
        request.RespondHttp("body", 201, "text/plain", "");
    });
    EXPECT_EQ(response.status, 201);
    EXPECT_EQ(response.Header("X-One"), "2");
    EXPECT_FALSE(response.HasHeader("X-Two"));
    EXPECT_EQ(response.body, "body");
}

// The type passed to RespondHttp does not go through the replacing that AddResponseHeader does:
// both lines are sent, the handler's first.
TEST_F(HTTPRequestTest, ContentTypeOfTheHandlerStaysAsASecondValue)
{
    HttpResponse response = Call([](HTTPRequest& request) {
        request.AddResponseHeader("Content-Type", "text/x-own");
        request.RespondHttp("x", 200, "text/plain", "");
    });
    EXPECT_NE(response.head.find("Content-Type: text/x-own\r\nContent-Type: text/plain\r\n"), std::string::npos);
}

TEST_F(HTTPRequestTest, SmallJsonGoesOutAsOneChunk)
{
    HttpResponse response = Call([](HTTPRequest& request) {
        Json::Value value(Json::objectValue);
        value["a"] = 1;
        value["b"] = "text";
        request.RespondJson(value);
    });
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.Header("Content-Type"), "application/json");
    EXPECT_EQ(response.Header("Transfer-Encoding"), "chunked");
    EXPECT_FALSE(response.HasHeader("Content-Length"));
    // The zero-size chunk that ends a chunked body is not counted in `chunkSizes`, so the 18 bytes
    // of this text show up as a single entry.
    EXPECT_EQ(response.chunkSizes.size(), 1u);
    EXPECT_EQ(response.body, R"({"a":1,"b":"text"})");
}

TEST_F(HTTPRequestTest, JsonAnswersCarryNoCommentsOfAParsedValue)
{
    // A request body may hold comments, which the reader keeps with the values;
    // the answer built from them must still be JSON that any reader takes.
    Json::Value value;
    std::string errors;
    ASSERT_TRUE(JsonUtils::Parse("// first\n{\"a\": 1, // after a\n \"b\": [2, /* in */ 3]}\n", value, errors, 64));
    HttpResponse response = Call([&](HTTPRequest& request) { request.RespondJson(value); });
    EXPECT_EQ(response.body, R"({"a":1,"b":[2,3]})");
}

TEST_F(HTTPRequestTest, LargeJsonGoesOutInFullChunks)
{
    Json::Value value(Json::arrayValue);
    for (int i = 0; i < 20000; ++i)
        value.append("item number " + std::to_string(i));
    HttpResponse response = Call([&](HTTPRequest& request) { request.RespondJson(value, 200, ""); });
    // The 20000 items make 388891 bytes of compact JSON, well above this bound, so the text has to
    // be split.
    ASSERT_GT(response.body.size(), 200000u);
    ASSERT_GE(response.chunkSizes.size(), 4u);
    // `i + 1 < size` leaves out the last chunk, which may be shorter than the others and is
    // checked separately below.
    for (size_t i = 0; i + 1 < response.chunkSizes.size(); ++i)
        EXPECT_EQ(response.chunkSizes[i], HTTPRequest::JsonChunkSize);
    EXPECT_LE(response.chunkSizes.back(), HTTPRequest::JsonChunkSize);
    Json::Value back;
    ASSERT_TRUE(Json::Reader().parse(response.body, back));
    EXPECT_EQ(back, value);
}

// Probes the edges of the chunk splitting: one byte under, exactly at and one byte over the chunk
// size, and the same around two chunks. The smallest text, 2 bytes, is the empty string with its
// quotes.
TEST_F(HTTPRequestTest, JsonChunksAroundTheChunkSize)
{
    // A JSON string of n characters is a text of n + 2 bytes.
    const size_t full = HTTPRequest::JsonChunkSize;
    for (size_t textSize : { size_t { 2 }, full - 1, full, full + 1, 2 * full, 2 * full + 7 }) {
        Json::Value value(std::string(textSize - 2, 'x'));
        HttpResponse response = Call([&](HTTPRequest& request) { request.RespondJson(value); });
        // Parentheses matter here: they ask for `textSize / full` elements of value `full`, while
        // braces would make a list of two elements. For 2 * full + 7 the result is full, full, 7;
        // for exactly 2 * full there is no remainder, so no third chunk is expected.
        std::vector<size_t> expected(textSize / full, full);
        if (textSize % full != 0)
            expected.push_back(textSize % full);
        EXPECT_EQ(response.chunkSizes, expected) << textSize;
        EXPECT_EQ(response.body, '"' + value.asString() + '"') << textSize;
    }
}

// A send that fails halfway through RespondJson must neither hang the serving thread nor throw out
// of the call, since `returned` is set only after it comes back normally.
TEST_F(HTTPRequestTest, JsonAnswerToAClientThatLeavesReturnsAndTheServerGoesOn)
{
    // More than the connection's buffers hold, so that sending fails midway.
    Json::Value value(std::string(32 << 20, 'x'));
    std::atomic<bool> returned { false };
    handler = [&](HTTPRequest& request) {
        request.RespondJson(value);
        returned = true;
    };
    {
        LoopbackClient client(port);
        ASSERT_TRUE(client.Send("GET /test HTTP/1.1\r\nHost: localhost\r\n\r\n"));
        char first = 0;
        // One received byte proves that the answer is under way, so leaving the scope interrupts
        // the sending and not the request.
        ASSERT_EQ(recv(client.Descriptor(), &first, 1, 0), 1);
    }
    // The limit turns a handler that never returns into a failed check after a minute instead of
    // an endless wait. The steady clock is not affected by changes to the system time.
    auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!returned && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(returned);
    HttpResponse next = Call([](HTTPRequest& request) { request.Respond(204); });
    EXPECT_EQ(next.status, 204);
}

// An exception becomes a JSON object with its code, its message, a separate error text and a
// report that also contains the message.
TEST_F(HTTPRequestTest, JsonErrorBody)
{
    HttpResponse response = Call([](HTTPRequest& request) {
        request.RespondJsonException(KXException(5, "Something failed"), 500, "");
    });
    EXPECT_EQ(response.status, 500);
    Json::Value value;
    ASSERT_TRUE(Json::Reader().parse(response.body, value));
    EXPECT_EQ(value["error"], Json::Value(5));
    EXPECT_EQ(value["message"].asString(), "Something failed");
    EXPECT_FALSE(value["error_message"].asString().empty());
    EXPECT_NE(value["exception"].asString().find("Something failed"), std::string::npos);
    // The report reaches the client without the backtrace and its code addresses.
    EXPECT_EQ(value["exception"].asString().find("[Backtrace]"), std::string::npos);
    EXPECT_EQ(value["exception"].asString().find("0x"), std::string::npos);
    // The count pins the object to the four members checked above, so a further field would fail
    // the test.
    EXPECT_EQ(value.size(), 4u);
}

// After the first answer, a second Respond, GetURI and GetBody all throw, while GetMethod still
// works. Each catch adds a note, so a call that failed to throw would leave a gap in the expected
// string.
TEST_F(HTTPRequestTest, OneAnswerPerRequest)
{
    HttpResponse response = Call([this](HTTPRequest& request) {
        request.Respond(201, "first");
        try {
            request.Respond(202, "second");
        } catch (const KXIOException& exception) {
            Note(exception.what());
        }
        try {
            request.GetURI();
        } catch (const KXIOException& exception) {
            Note(exception.what());
        }
        try {
            request.GetBody();
        } catch (const KXIOException& exception) {
            Note(exception.what());
        }
        try {
            // The message expected here is the one about the code, not the one about a served
            // request, which shows that the code is checked before the state of the request.
            request.Respond(0);
        } catch (const KXException& exception) {
            Note(exception.what());
        }
        Note(request.GetMethod());
    });
    EXPECT_EQ(response.status, 201);
    EXPECT_EQ(notes, "Request is already served;Request is already served;Request is already served;Invalid response code;GET;");
}

// Each non-empty write goes out as a chunk of its own, which gives sizes 3 and 1 here. The caller
// owns the returned stream, and destroying it completes the answer.
TEST_F(HTTPRequestTest, DelayedResponseStreamsItsBody)
{
    HttpResponse response = Call([](HTTPRequest& request) {
        std::unique_ptr<OutputStream> out(request.RespondDelayed(200, ""));
        out->Write("abc", 3);
        // In chunked coding a chunk of size zero ends the body, so an empty write must send
        // nothing or the "d" after it would be lost.
        out->Write("", 0);
        out->WriteByte('d');
    });
    EXPECT_EQ(response.Header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(response.chunkSizes, (std::vector<size_t> { 3, 1 }));
    EXPECT_EQ(response.body, "abcd");
}

TEST_F(HTTPRequestTest, FileBodyGoesOutInChunksFromTheFilesPosition)
{
    korvex::test::TempDir folder;
    std::string data(2007, '\0');
    // The pattern repeats every 23 bytes, which does not divide the chunk size of 1000, so a
    // repeated or swapped full chunk would show up in the body comparison.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>('a' + i % 23);
    korvex::test::WriteFile(folder / "data.bin", data);
    const std::wstring path = CUtils::StringUTF8ToWstring((folder / "data.bin").string());
    // `offset` is where the file is positioned before the call, `size` the most bytes to send, and
    // `chunks` the expected chunk sizes.
    struct Case {
        int64_t offset;
        int64_t size;
        std::vector<size_t> chunks;
    };
    const int64_t all = INT64_MAX;
    // The body stops at the size limit or the end of the file, whichever comes first: from 1500
    // only 507 of the 2007 bytes remain. A size of zero or below, or a position at or past the
    // end, gives an empty body with status 200 and no error.
    const Case cases[] = {
        { 0, all, { 1000, 1000, 7 } },
        { 5, 1000, { 1000 } },
        { 100, 1500, { 1000, 500 } },
        { 1500, all, { 507 } },
        { 0, 0, {} },
        { 0, -1, {} },
        { 2007, all, {} },
        { 5000, 10, {} },
    };
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.offset) + " " + std::to_string(c.size);
        HttpResponse response = Call([&](HTTPRequest& request) {
            FileInputStream file(path);
            file.Seek(c.offset);
            request.RespondFile(file, c.size, 1000);
        });
        EXPECT_EQ(response.status, 200) << label;
        EXPECT_EQ(response.Header("Content-Type"), "application/octet-stream") << label;
        EXPECT_EQ(response.chunkSizes, c.chunks) << label;
        // substr throws for a start beyond the end of the string, so the offset 5000 is cut to
        // 2007, where it yields an empty string.
        const size_t from = std::min<size_t>(static_cast<size_t>(c.offset), data.size());
        size_t length = 0;
        for (size_t chunk : c.chunks)
            length += chunk;
        EXPECT_EQ(response.body, data.substr(from, length)) << label;
    }
}

// The raw pointer passes to the writer thread, which deletes it, and that deletion is what lets
// WaitForResponse return. The handler stays in the call until then, so the request outlives its
// stream.
TEST_F(HTTPRequestTest, WaitForResponseReturnsOnceTheStreamIsClosed)
{
    HttpResponse response = Call([](HTTPRequest& request) {
        std::thread writer([out = request.RespondDelayed(200, "")] {
            out->Write("late", 4);
            delete out;
        });
        request.WaitForResponse();
        // A std::thread that is destroyed while still joinable ends the program, so the join is
        // needed even though the stream is already closed.
        writer.join();
    });
    EXPECT_EQ(response.body, "late");
}

// GetMultipartBody accepts both URL-encoded and multipart forms and returns false for other types.
// The first request's body is 15 bytes as sent, with %C3%BA taking six of them, and decodes to a
// name with one two-byte letter.
TEST_F(HTTPRequestTest, MultipartAnswerAndFormBodies)
{
    HttpResponse response = Call([this](HTTPRequest& request) {
        MultipartBody form;
        Note(request.GetMultipartBody(form) ? "form" : "no form");
        Note(CUtils::WstringToStringUTF8(form.GetPart(L"name")));
        MultipartBody answer;
        answer.AddPart(L"reply", std::wstring(L"yes"));
        request.RespondMultipart(answer, 200, "");
    }, "POST", "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 15\r\n", "name=J%C3%BAlia");
    EXPECT_EQ(notes, "form;J\xC3\xBAlia;");
    EXPECT_EQ(response.Header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
    EXPECT_EQ(response.body, "reply=yes");

    notes.clear();
    // Each delimiter is the boundary from the header with two dashes in front, and the last one
    // has two more behind. The CRLF before a delimiter belongs to it, so the part's data is just
    // "content".
    std::string multipart = "--XyZ\r\nContent-Disposition: form-data; name=\"file\"\r\n\r\ncontent\r\n--XyZ--\r\n";
    Call([this](HTTPRequest& request) {
        MultipartBody form;
        Note(request.GetMultipartBody(form) ? "form" : "no form");
        Note(form.GetPartData(L"file"));
        request.Respond(200);
    }, "POST", "Content-Type: multipart/form-data; boundary=\"XyZ\"\r\nContent-Length: " + std::to_string(multipart.size()) + "\r\n",
        multipart);
    EXPECT_EQ(notes, "form;content;");

    notes.clear();
    Call([this](HTTPRequest& request) {
        MultipartBody form;
        Note(request.GetMultipartBody(form) ? "form" : "no form");
        request.Respond(200);
    }, "POST", "Content-Type: text/plain\r\nContent-Length: 3\r\n", "abc");
    EXPECT_EQ(notes, "no form;");
}

// Only the request with a stated length counts as short here. One without any length, or with a
// chunked body whatever the letter case of the coding's name, does not.
TEST_F(HTTPRequestTest, ShortRequests)
{
    struct Case {
        const char* headers;
        const char* body;
        bool isShort;
    };
    const Case cases[] = {
        { "", "", false },
        { "Content-Length: 3\r\n", "abc", true },
        { "Transfer-Encoding: chunked\r\n", "0\r\n\r\n", false },
        { "Transfer-Encoding: Chunked\r\n", "0\r\n\r\n", false },
    };
    for (const Case& c : cases) {
        notes.clear();
        Call([this](HTTPRequest& request) {
            Note(request.IsShortRequest() ? "short" : "long");
            request.Respond(200);
        }, "POST", c.headers, c.body);
        EXPECT_EQ(notes, std::string(c.isShort ? "short;" : "long;")) << c.headers;
    }
}

TEST_F(HTTPRequestTest, HeadRequestsGetTheHeadOnly)
{
    korvex::test::TempDir folder;
    korvex::test::WriteFile(folder / "file.txt", "file bytes");
    const std::wstring path = CUtils::StringUTF8ToWstring((folder / "file.txt").string());
    // A whole answer, and a JSON answer or a file written in chunks: the answer to HEAD
    // carries neither the body nor a chunk, so the next answer on the connection
    // reads as it should.
    struct Case {
        std::function<void(HTTPRequest&)> respond;
        // An empty string means that the answer states no length, as with the JSON and file
        // answers, which are sent in chunks.
        const char* contentLength;
        const char* body;
    };
    const Case cases[] = {
        { [](HTTPRequest& request) { request.RespondHttp("twelve bytes", 200, "text/plain", ""); }, "12",
            "twelve bytes" },
        { [](HTTPRequest& request) { request.RespondJson(Json::Value("twelve")); }, "", "\"twelve\"" },
        { [&path](HTTPRequest& request) {
             FileInputStream file(path);
             request.RespondFile(file, 100, 1000);
         },
            "", "file bytes" },
    };
    for (const Case& c : cases) {
        handler = c.respond;
        LoopbackClient client(port);
        // Both requests go out in one send on one connection, so any body byte wrongly sent for
        // HEAD would be read as the start of the answer to GET.
        ASSERT_TRUE(client.Send("HEAD /test HTTP/1.1\r\nHost: localhost\r\n\r\nGET /test HTTP/1.1\r\nHost: localhost\r\n\r\n"));
        HttpResponse response;
        ASSERT_TRUE(client.ReadResponse(response, 5000, true)) << c.body;
        EXPECT_EQ(response.status, 200) << c.body;
        EXPECT_EQ(response.Header("Content-Length"), c.contentLength) << c.body;
        ASSERT_TRUE(client.ReadResponse(response)) << c.body;
        EXPECT_EQ(response.status, 200) << c.body;
        EXPECT_EQ(response.body, c.body);
    }
}

// Each accepted report arrives as an interim 102 answer ahead of the final one. A rejected report
// throws and sends nothing, which is why only three interim heads are expected for the six calls
// made before the answer.
TEST_F(HTTPRequestTest, ProgressBeforeTheAnswer)
{
    handler = [this](HTTPRequest& request) {
        request.Progress(1, 10, L"Loading");
        // Text outside ASCII switches from the quoted form to one that names the charset and
        // language and writes each UTF-8 byte as percent and two hex digits, including plain
        // letters such as N, which becomes %4e.
        request.Progress(5, 10, L"Na\u010D\u00EDt\u00E1n\u00ED");
        // The denominator may grow between reports, here from 10 to 12, and an empty text leaves
        // only the fraction.
        request.Progress(6, 0 + 12, L"");
        try {
            request.Progress(5, 12, L"");
        } catch (const KXException& exception) {
            Note(exception.what());
        }
        try {
            // This call breaks two rules, as 6 is below both the nominator 7 and the earlier
            // denominator 12. The expected message shows that the comparison with the nominator
            // comes first.
            request.Progress(7, 6, L"");
        } catch (const KXException& exception) {
            Note(exception.what());
        }
        try {
            // Here 11 is large enough for the nominator 7, so only the drop from the earlier 12 is
            // left to refuse.
            request.Progress(7, 11, L"");
        } catch (const KXException& exception) {
            Note(exception.what());
        }
        request.RespondHttp("finished", 200, "text/plain", "");
        try {
            request.Progress(8, 12, L"");
        } catch (const KXIOException& exception) {
            Note(exception.what());
        }
    };
    LoopbackClient client(port);
    ASSERT_TRUE(client.Send("GET /test HTTP/1.1\r\nHost: localhost\r\n\r\n"));
    std::vector<std::string> interim;
    HttpResponse response;
    // The loop stops at the first answer that is not a 102 and leaves it in `response` for the
    // checks below.
    while (client.ReadResponse(response) && response.status == 102)
        interim.push_back(response.head);
    EXPECT_EQ(interim, (std::vector<std::string> { "HTTP/1.1 102 Processing\nProgress: 1/10 \"Loading\"",
                           "HTTP/1.1 102 Processing\nProgress: 5/10 UTF-8'cz-CZ'%4e%61%c4%8d%c3%ad%74%c3%a1%6e%c3%ad",
                           "HTTP/1.1 102 Processing\nProgress: 6/12" }));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "finished");
    EXPECT_EQ(notes, "Nominator MUST not decrease;Denominator MUST NOT be smaller than nominator;Denominator MUST NOT decrease;"
                     "Request is already served;");
}

// An answer that another thread writes while the serving thread holds it (as the
// main thread answers the add-ons' requests for the server's workers): nothing of
// it leaves before the serving thread sends it, unless it reports progress or,
// streamed, outgrows the limit, and it arrives whole. A large JSON answer is
// held whole, and a file answer keeps its open file: the thread that answers
// does not wait for the client to read it.
TEST_F(HTTPRequestTest, AnAnswerHeldForAnotherThreadArrivesWhole)
{
    Json::Value large(Json::arrayValue);
    for (int i = 0; i < 30000; ++i)
        large.append("item number " + std::to_string(i));
    korvex::test::TempDir folder;
    korvex::test::WriteFile(folder / "large.json", CompactJsonWriter::ToString(large));
    const std::wstring largeFile = CUtils::StringUTF8ToWstring((folder / "large.json").string());
    struct Case {
        const char* what;
        std::function<void(HTTPRequest&)> answer;
        bool leavesBeforeTheRelease;
        int interim;
        // A reference, so the rows share the large value without copying it; `small` and `large`
        // have to outlive the table.
        const Json::Value& body;
    };
    const Json::Value small("small");
    const std::string largeText = CompactJsonWriter::ToString(large);
    ASSERT_GT(largeText.size(), HTTPRequest::HeldAnswerLimit);
    const Case cases[] = {
        {"a small answer", [&](HTTPRequest& request) { request.RespondJson(small); }, false, 0, small},
        {"a JSON answer past the limit", [&](HTTPRequest& request) { request.RespondJson(large); }, false, 0, large},
        {"a JSON text past the limit", [&](HTTPRequest& request) { request.RespondJsonText(largeText); }, false, 0,
            large},
        {"a streamed answer past the limit", [&](HTTPRequest& request) {
             std::unique_ptr<OutputStream> out(request.RespondDelayed(200, ""));
             out->Write(largeText.data(), largeText.size());
             out->Close();
         }, true, 0, large},
        {"a file answer past the limit", [&](HTTPRequest& request) {
             // Handing over the stream by unique_ptr lets the request keep the file open after the
             // answering thread has ended, since the content is sent only on release.
             request.RespondFile(std::make_unique<FileInputStream>(largeFile), INT64_MAX, 65536);
         }, false, 0, large},
        {"with a progress report", [&](HTTPRequest& request) {
             request.Progress(1, 2, L"");
             request.RespondJson(small);
         }, true, 1, small},
    };
    // Three promises fix the order of each turn: `written` says the answer is complete, `looked`
    // that the test has checked the socket, and `handled` that the handler no longer uses this
    // turn's locals.
    for (const Case& row : cases) {
        std::promise<void> written;
        std::promise<void> looked;
        std::future<void> lookedAt = looked.get_future();
        // The serving thread still runs the handler after an answer that leaves
        // early has been read: the turn ends once the handler is done with its
        // locals.
        std::promise<void> handled;
        std::future<void> handledAt = handled.get_future();
        handler = [&](HTTPRequest& request) {
            request.HoldAnswer();
            // The answer is made on another thread, but the join makes the handler wait for it, so
            // `written` is set only after the answering call has returned.
            std::thread([&] { row.answer(request); }).join();
            written.set_value();
            // Keeps the answer held until the test has looked; releasing it earlier would make
            // every row seem to leave early.
            lookedAt.wait();
            request.SendHeldAnswer();
            handled.set_value();
        };
        LoopbackClient client(port);
        ASSERT_TRUE(client.Send("GET /test HTTP/1.1\r\nHost: localhost\r\n\r\n"));
        written.get_future().wait();
        // Over the loopback address a send has reached the client when it returns.
        pollfd readable{client.Descriptor(), POLLIN, 0};
        // A timeout of zero only asks whether bytes are there now. Waiting would not help, as the
        // handler sends nothing more until `looked` is set.
        EXPECT_EQ(poll(&readable, 1, 0) == 1, row.leavesBeforeTheRelease) << row.what;
        looked.set_value();
        HttpResponse response;
        int interim = 0;
        while (client.ReadResponse(response) && response.status == 102)
            ++interim;
        EXPECT_EQ(interim, row.interim) << row.what;
        ASSERT_EQ(response.status, 200) << row.what;
        Json::Value back;
        ASSERT_TRUE(Json::Reader().parse(response.body, back)) << row.what;
        EXPECT_EQ(back, row.body) << row.what;
        handledAt.wait();
    }
}

// Interim answers must come before the final head, so once RespondDelayed has started the answer,
// a progress report is refused. The handler sends nothing else; destroying the stream ends an
// empty body.
TEST_F(HTTPRequestTest, NoProgressOnADelayedResponse)
{
    Call([this](HTTPRequest& request) {
        std::unique_ptr<OutputStream> out(request.RespondDelayed(200, ""));
        try {
            request.Progress(1, 2, L"");
        } catch (const KXException& exception) {
            Note(exception.what());
        }
    });
    EXPECT_EQ(notes, "Progress can't be sent on delayed response;");
}

// Reads the request's state on both sides of Respond: the same two queries change from valid and
// open to invalid and responded. With false as its argument, CheckValid reports a served request
// through its result and does not throw.
TEST_F(HTTPRequestTest, RequestFacts)
{
    Call([this](HTTPRequest& request) {
        Note(request.GetRemoteAddress().ToString());
        Note(request.IsReceived() ? "received" : "not received");
        Note(request.CheckValid(false) ? "valid" : "invalid");
        Note(request.GetHeaders().GetHeader("X-Custom"));
        Note(request.IsResponded() ? "responded" : "open");
        request.Respond(200);
        Note(request.CheckValid(false) ? "valid" : "invalid");
        Note(request.IsResponded() ? "responded" : "open");
    }, "GET", "X-Custom: custom value\r\n");
    EXPECT_EQ(notes, "127.0.0.1;received;valid;custom value;open;invalid;responded;");
}

} // namespace
