/*
 * Pins how HTTPHeaders stores, parses and writes a message head. Headers get in by single calls or
 * by parsing a buffer, are looked up without regard to case, and go out as capitalised lines
 * sorted by name, with the values of one name in the order they were added. The first line is kept
 * apart from the headers, and the method, target, version, status and reason are taken from its
 * words. Several tests start from a value that must be overwritten or must survive, so that what a
 * failed call does to its output is checked too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Network/HTTPHeaders.h"
#include "Diagnostics/exceptions.h"

// Names that differ only in case share one list of values. GetHeader gives the first of them,
// GetHeaders the whole list.
TEST(HTTPHeaders, LooksUpNamesIgnoringCaseAndKeepsValuesInOrder)
{
    HTTPHeaders head;
    head.AddHeader("Content-Type", "text/html");
    head.AddHeader("Set-Cookie", "a=1");
    head.AddHeader("SET-COOKIE", "b=2");
    head.AddHeader("set-cookie", "c=3");

    EXPECT_EQ(head.GetHeader("content-TYPE"), "text/html");
    EXPECT_EQ(head.GetHeader("Set-Cookie"), "a=1");
    EXPECT_EQ(head.GetHeaders("Set-Cookie"), (std::vector<std::string>{"a=1", "b=2", "c=3"}));
    // A missing header reads as an empty string here, the same as one with an empty value. Only
    // the list from GetHeaders tells the two apart: no element against one empty element.
    EXPECT_EQ(head.GetHeader("Missing"), "");
    EXPECT_TRUE(head.GetHeaders("Missing").empty());
}

TEST(HTTPHeaders, SetReplacesAndAnEmptyValueRemoves)
{
    HTTPHeaders head;
    head.AddHeader("X-A", "1");
    head.AddHeader("X-A", "2");
    // Setting replaces both values added before, although the name is written in another case.
    head.SetHeader("x-a", "3");
    EXPECT_EQ(head.GetHeaders("X-A"), std::vector<std::string>{"3"});

    head.SetHeader("X-A", "");
    EXPECT_TRUE(head.GetHeaders("X-A").empty());
    EXPECT_TRUE(head.IsEmpty());

    // Adding, unlike setting, keeps an empty value as a header of its own.
    head.AddHeader("X-Empty", "");
    EXPECT_EQ(head.GetHeaders("x-empty"), std::vector<std::string>{""});
    EXPECT_FALSE(head.IsEmpty());
}

// A line break or NUL is refused in names as well as in values, by Add and Set alike, and the
// failed call stores nothing.
TEST(HTTPHeaders, RefusesValuesThatWouldSplitTheMessage)
{
    // The last entry gives its length, since a string built from the bare literal would end at the
    // NUL and hold just "a".
    const std::vector<std::string> bad = {"a\r\nX-Injected: 1", "a\nb", "a\rb", std::string("a\0b", 3)};
    for (const std::string& value : bad) {
        HTTPHeaders head;
        EXPECT_THROW(head.AddHeader("X-A", value), KXException);
        EXPECT_THROW(head.SetHeader("X-A", value), KXException);
        EXPECT_THROW(head.AddHeader(value, "v"), KXException);
        EXPECT_TRUE(head.IsEmpty());
    }
}

// The parser splits lines at CR LF and keeps a lone CR inside a value. The check is made again on
// writing, so a parsed head can't carry such a value into a new message.
TEST(HTTPHeaders, WriterRefusesParsedValuesWithLoneLineBreaks)
{
    HTTPHeaders head;
    std::string buffer = "X-A: one\rtwo\r\nX-B: 1\r\n\r\n";
    ASSERT_GT(head.ParseHeaders(buffer, false), 0);
    EXPECT_EQ(head.GetHeader("x-a"), "one\rtwo");
    // The text already in the output must survive the failure unchanged, without a half-written
    // head behind it.
    std::string out = "keep";
    EXPECT_THROW(head.AppendHeaderLines(out), KXException);
    EXPECT_EQ(out, "keep");
}

// The whole text has to be a number that fits: trailing letters, a leading space, a lone sign or
// too many digits make the call return false.
TEST(HTTPHeaders, IntegerValues)
{
    struct Case {
        const char* text;
        bool ok;
        long long value;
    };
    const Case cases[] = {
        {"42", true, 42},
        {"-7", true, -7},
        {"+0", true, 0},
        {"", false, 99},
        {"12px", false, 99},
        {" 12", false, 99},
        {"-", false, 99},
        {"99999999999999999999999", false, 99},
    };
    for (const Case& c : cases) {
        HTTPHeaders head;
        // The row without text adds no header at all, so it tests a missing one.
        if (*c.text)
            head.AddHeader("Content-Length", c.text);
        // A failed conversion leaves the caller's variable alone, so 99 must still be there; a
        // successful one overwrites it.
        long long value = 99;
        EXPECT_EQ(head.GetHeader("content-length", value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

// A header value is cut at semicolons and each piece trimmed. An empty part name asks for a piece
// without "=", such as the media type in front.
TEST(HTTPHeaders, HeaderParameters)
{
    struct Case {
        const char* header;
        const char* part;
        bool found;
        const char* value;
    };
    // Part names match exactly and with their case: "timeout = 5" isn't found, because the name
    // there ends in a space. The cut ignores quotes, so "a b;c" in quotes yields a b. A quote is
    // taken off at either end even without its partner, but a value that is just one quote stays.
    // In "a=1;;b=2" the empty middle piece counts as a part without a name, while the empty tail
    // of "a=1;" does not.
    const Case cases[] = {
        {"multipart/form-data; boundary=xyz", "", true, "multipart/form-data"},
        {"multipart/form-data; boundary=xyz", "boundary", true, "xyz"},
        {"multipart/form-data; boundary=\"a b;c\"", "boundary", true, "a b"},
        {"multipart/form-data;boundary=\"quoted\" ", "boundary", true, "quoted"},
        {"form-data; name=\"file\"; filename=\"a.txt\"", "name", true, "file"},
        {"form-data; name=\"file\"; filename=\"a.txt\"", "filename", true, "a.txt"},
        {"form-data; Name=x", "name", false, ""},
        {"form-data; name=x", "nam", false, ""},
        {"a=1", "", false, ""},
        {"a=1;", "", false, ""},
        {"a=1;;b=2", "", true, ""},
        {" timeout=5 ; max=100", "timeout", true, "5"},
        {"timeout = 5", "timeout", false, ""},
        {"x=\"5", "x", true, "5"},
        {"x=5\"", "x", true, "5"},
        {"x=\"", "x", true, "\""},
    };
    for (const Case& c : cases) {
        HTTPHeaders head;
        head.AddHeader("Content-Type", c.header);
        // Unlike the integer lookup, a part that isn't found clears the output, so "stale" must
        // never remain.
        std::string value = "stale";
        EXPECT_EQ(head.GetHeaderPart("Content-Type", c.part, value), c.found) << c.header << " / " << c.part;
        EXPECT_EQ(value, c.value) << c.header << " / " << c.part;
    }
    HTTPHeaders empty;
    std::string value = "stale";
    EXPECT_FALSE(empty.GetHeaderPart("Content-Type", "", value));
    EXPECT_EQ(value, "");
}

// Parsing returns the bytes used up to and including the blank line, here everything but the 4
// bytes of "body", so the caller knows where the body starts.
TEST(HTTPHeaders, ParsesARequestHead)
{
    std::string buffer =
        "GET /element/wall?x=1 HTTP/1.1\r\n"
        "Host: localhost:24000\r\n"
        "Content-Type:  text/html \t\r\n"
        "Foo Bar: x\r\n"
        "Lonely\r\n"
        "\r\n"
        "body";
    HTTPHeaders head;
    EXPECT_EQ(head.ParseHeaders(buffer, true), static_cast<int>(buffer.size() - 4));
    EXPECT_EQ(buffer.substr(buffer.size() - 4), "body");
    EXPECT_EQ(head.GetFirstLine(), "GET /element/wall?x=1 HTTP/1.1");
    EXPECT_EQ(head.GetHeader("host"), "localhost:24000");
    EXPECT_EQ(head.GetHeader("content-type"), "text/html");
    // A name ends at the first space or colon, so "Foo Bar: x" becomes foo with the value "Bar:
    // x". A line with neither becomes a header with an empty value.
    EXPECT_EQ(head.GetHeader("foo"), "Bar: x");
    EXPECT_EQ(head.GetHeaders("lonely"), std::vector<std::string>{""});
    EXPECT_FALSE(head.IsResponse());
    EXPECT_EQ(head.GetRequestMethod(), "GET");
    EXPECT_EQ(head.GetRequestTarget(), "/element/wall?x=1");
    EXPECT_EQ(head.GetProtocolVersion(), "HTTP/1.1");
    EXPECT_EQ(head.GetStatusCodeText(), "");
    // A request line has no status, which reads as -1 and not as 0.
    EXPECT_EQ(head.GetStatusCode(), -1);
    EXPECT_EQ(head.GetReasonPhrase(), "");
}

TEST(HTTPHeaders, IncompleteHeadChangesNothing)
{
    HTTPHeaders head;
    // Ends after a header line, without the blank line. The answer is -1 and the object stays
    // empty, so a caller can append more bytes and parse again from the start.
    std::string buffer = "HTTP/1.1 200 OK\r\nA: 1\r\n";
    EXPECT_EQ(head.ParseHeaders(buffer, true), -1);
    EXPECT_TRUE(head.IsEmpty());
    EXPECT_EQ(head.GetFirstLine(), "");
}

// This mode suits the heads of multipart parts, which start directly with headers.
TEST(HTTPHeaders, WithoutFirstLineEveryLineIsAHeader)
{
    HTTPHeaders head;
    std::string buffer = "Content-Disposition: form-data; name=\"a\"\r\nContent-Type: text/plain\r\n\r\ndata";
    EXPECT_EQ(head.ParseHeaders(buffer, false), static_cast<int>(buffer.size() - 4));
    EXPECT_EQ(head.GetFirstLine(), "");
    EXPECT_EQ(head.GetHeader("content-type"), "text/plain");

    HTTPHeaders none;
    // The first line break ends an empty line and the second is the blank line, so all 4 bytes are
    // used and no header appears.
    std::string blank = "\r\n\r\n";
    EXPECT_EQ(none.ParseHeaders(blank, false), 4);
    EXPECT_TRUE(none.IsEmpty());
}

// The line is cut at its first two spaces and the third word takes the rest, so "Not Found" stays
// whole. Whether it is a response depends on the first word being a protocol version, and that
// decides which word holds the version.
TEST(HTTPHeaders, FirstLineWords)
{
    struct Case {
        const char* line;
        const char* words[3];
        bool response;
        const char* version;
        int status;
        const char* reason;
    };
    // A status that isn't a number gives 0 ("HTTP/1.0 abc"), a missing one -1 ("HTTP/1.1 ").
    const Case cases[] = {
        {"GET /element/wall?x=1 HTTP/1.1", {"GET", "/element/wall?x=1", "HTTP/1.1"}, false, "HTTP/1.1", -1, ""},
        {"HTTP/1.1 404 Not Found", {"HTTP/1.1", "404", "Not Found"}, true, "HTTP/1.1", 404, "Not Found"},
        {"GET /only-target", {"GET", "/only-target", ""}, false, "", -1, ""},
        {"OPTIONS", {"OPTIONS", "", ""}, false, "", -1, ""},
        {"HTTP/1.0 abc", {"HTTP/1.0", "abc", ""}, true, "HTTP/1.0", 0, ""},
        {"HTTP/1.1 ", {"HTTP/1.1", "", ""}, true, "HTTP/1.1", -1, ""},
        {"HTTP/1.1 200 OK fine", {"HTTP/1.1", "200", "OK fine"}, true, "HTTP/1.1", 200, "OK fine"},
    };
    for (const Case& c : cases) {
        HTTPHeaders head;
        std::string buffer = std::string(c.line) + "\r\n\r\n";
        ASSERT_GT(head.ParseHeaders(buffer, true), 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(head.GetFirstLinePart(i), c.words[i]) << c.line << " word " << i;
        // An index past the third word is allowed and gives an empty string.
        EXPECT_EQ(head.GetFirstLinePart(3), "");
        EXPECT_EQ(head.IsResponse(), c.response) << c.line;
        EXPECT_EQ(head.GetProtocolVersion(), c.version) << c.line;
        EXPECT_EQ(head.GetStatusCode(), c.status) << c.line;
        EXPECT_EQ(head.GetReasonPhrase(), c.reason) << c.line;
    }
}

// Each word between dashes gets a capital and the rest is lowered, so "X-KORVEX-access-token"
// becomes "X-Korvex-Access-Token". The lines are appended, so a first line already in the output
// stays.
TEST(HTTPHeaders, WritesCapitalisedLinesInNameOrder)
{
    HTTPHeaders head;
    head.AddHeader("connection", "keep-alive");
    head.AddHeader("X-KORVEX-access-token", "t");
    // These values go in against the alphabet, so sorting by value as well as by name would swap
    // the two lines and fail.
    head.AddHeader("Set-Cookie", "b=2");
    head.AddHeader("set-cookie", "a=1");
    head.AddHeader("content-type", "text/plain");
    std::string out = "HTTP/1.1 200 OK\r\n";
    head.AppendHeaderLines(out);
    EXPECT_EQ(out,
        "HTTP/1.1 200 OK\r\n"
        "Connection: keep-alive\r\n"
        "Content-Type: text/plain\r\n"
        "Set-Cookie: b=2\r\n"
        "Set-Cookie: a=1\r\n"
        "X-Korvex-Access-Token: t\r\n");
}

TEST(HTTPHeaders, ManyHeadersAreWrittenInNameOrder)
{
    // More headers than a usual head, added in reverse name order, every name
    // twice in different cases; and a name longer than usual.
    HTTPHeaders head;
    const std::string longName(100, 'N');
    head.AddHeader(longName, "long");
    for (int i = 39; i >= 0; --i) {
        // The zero in front makes name order equal to number order: without it x-10 would sort
        // before x-2.
        const std::string name = "x-" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        head.AddHeader(name, "first");
        // Adds the same name in upper case, so both must end up under one name, "first" ahead of
        // "second".
        head.AddHeader("X-" + name.substr(2), "second");
    }
    EXPECT_EQ(head.GetHeader(std::string(100, 'n')), "long");
    EXPECT_EQ(head.GetHeaders("X-07"), (std::vector<std::string>{"first", "second"}));
    std::string out;
    head.AppendHeaderLines(out);
    // The long name has no dash, so only its first letter is a capital. N sorts before X, which
    // puts it at the top.
    std::string expected = "N" + std::string(99, 'n') + ": long\r\n";
    for (int i = 0; i < 40; ++i) {
        const std::string name = "X-" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        expected += name + ": first\r\n" + name + ": second\r\n";
    }
    EXPECT_EQ(out, expected);

    // Removing and replacing must also work among this many headers, each through a name in
    // another case than it was added with.
    head.SetHeader(std::string(100, 'n'), "");
    head.SetHeader("x-07", "only");
    EXPECT_EQ(head.GetHeader(longName), "");
    EXPECT_EQ(head.GetHeaders("X-07"), std::vector<std::string>{"only"});
}

// The cookies arrive with Age between them and in three spellings. Written out they stand
// together, in the order of arrival and in one spelling.
TEST(HTTPHeaders, ParsedHeadersKeepTheirOrderPerName)
{
    HTTPHeaders head;
    std::string buffer = "HTTP/1.1 200 OK\r\nVia: b\r\nset-cookie: 1\r\nAge: 3\r\nSet-Cookie: 2\r\nSET-COOKIE: 3\r\n\r\n";
    ASSERT_GT(head.ParseHeaders(buffer, true), 0);
    EXPECT_EQ(head.GetHeaders("Set-Cookie"), (std::vector<std::string>{"1", "2", "3"}));
    std::string out;
    head.AppendHeaderLines(out);
    EXPECT_EQ(out, "Age: 3\r\nSet-Cookie: 1\r\nSet-Cookie: 2\r\nSet-Cookie: 3\r\nVia: b\r\n");
}

// The status must always belong to the current first line, whether that came from parsing,
// copying, assigning or clearing.
TEST(HTTPHeaders, StatusCodeFollowsTheFirstLine)
{
    HTTPHeaders head;
    std::string buffer = "HTTP/1.1 302 Found\r\nLocation: /x\r\n\r\n";
    ASSERT_GT(head.ParseHeaders(buffer, true), 0);
    HTTPHeaders copy(head);
    EXPECT_EQ(copy.GetStatusCode(), 302);
    head.Clear();
    EXPECT_EQ(head.GetStatusCode(), -1);
    buffer = "HTTP/1.1 204 No Content\r\n\r\n";
    ASSERT_GT(head.ParseHeaders(buffer, true), 0);
    EXPECT_EQ(head.GetStatusCode(), 204);
    // This object has already reported 302, so a status remembered from then would show up here.
    copy = head;
    EXPECT_EQ(copy.GetStatusCode(), 204);
}

// Changing the copy and clearing the original must leave the other objects as they were, first
// line included.
TEST(HTTPHeaders, CopiesAreIndependent)
{
    HTTPHeaders head;
    std::string buffer = "GET / HTTP/1.1\r\nA: 1\r\n\r\n";
    head.ParseHeaders(buffer, true);
    HTTPHeaders copy(head);
    copy.SetHeader("A", "2");
    HTTPHeaders assigned;
    assigned = head;
    EXPECT_EQ(head.GetHeader("a"), "1");
    EXPECT_EQ(copy.GetHeader("a"), "2");
    EXPECT_EQ(assigned.GetFirstLine(), "GET / HTTP/1.1");
    head.Clear();
    EXPECT_TRUE(head.IsEmpty());
    EXPECT_EQ(head.GetFirstLine(), "");
    EXPECT_EQ(assigned.GetHeader("a"), "1");
}

// The reason phrases of the table; every other status, also those the server
// answers with itself (410 of the flat interface's requests that time out, 413
// and 431 of bodies and heads too large, 417 of a request that expects
// "100-continue", 503 of a busy server), is "Unknown".
TEST(HTTPHeaders, StatusTexts)
{
    // The table also tries 0 and -1, the values GetStatusCode gives for an unreadable and a
    // missing status, so its result can be passed on unchecked.
    const std::pair<int, const char*> table[] = {
        {100, "Continue"}, {200, "OK"}, {202, "Accepted"}, {204, "No Content"},
        {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"}, {304, "Not Modified"},
        {305, "Use Proxy"}, {307, "Temporary Redirect"}, {308, "Permanent Redirect"},
        {400, "Bad Request"}, {401, "Unauthorized"}, {403, "Forbidden"}, {404, "Not Found"},
        {407, "Proxy Authentication Required"}, {408, "Request Timed Out"},
        {500, "Internal Server Error"}, {501, "Not Implemented"},
        {201, "Unknown"}, {410, "Unknown"}, {413, "Unknown"}, {417, "Unknown"}, {418, "Unknown"},
        {431, "Unknown"}, {503, "Unknown"}, {0, "Unknown"}, {-1, "Unknown"},
    };
    for (const auto& [status, text] : table)
        EXPECT_EQ(HTTPHeaders::GetStatusText(status), text) << status;
}
