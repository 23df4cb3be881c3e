/*
 * Checks how MultipartBody stores named parts and turns them into form bodies and back.
 * ParseURLEncoded() and ParseMultipart() replace the parts held before, while AddPart() adds or
 * replaces one. Serialize() writes URL-encoded text or, once a multipart form was parsed, a
 * multipart form with a fresh boundary, and sets the content type to match. ParseForm() picks the
 * format by the Content-Type header and returns whether it took the body. Round trips feed
 * serialised text to a second object and compare the data.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "Network/MultipartBody.h"
#include "Diagnostics/exceptions.h"

namespace {

constexpr char FileBytes[] = "line 1\r\nline 2 %41\r\n\0\xff end";
// The data holds a null byte, so the length has to be given: built from the pointer alone, the
// string would stop there. The 1 taken off is the null that ends the literal. The line breaks and
// %41 must come through a parse unchanged.
const std::string FileData(FileBytes, sizeof(FileBytes) - 1);

// A form with a file part (filename and Content-Type) and a text part.
std::string TwoPartForm(const std::string& boundary)
{
    // Text before the first delimiter belongs to no part, and the parser has to pass over it.
    return "preamble\r\n"
           "--" + boundary + "\r\n"
           "Content-Disposition: form-data; name=\"note\"\r\n"
           "\r\n"
           "caf%C3%A9 au lait\r\n"
           "--" + boundary + "\r\n"
           "Content-Disposition: form-data; name=\"file\"; filename=\"a.bin\"\r\n"
           "Content-Type: application/octet-stream\r\n"
           "\r\n" + FileData + "\r\n"
           "--" + boundary + "--\r\n";
}

std::string BoundaryOf(const std::string& contentType)
{
    const std::string key = "boundary=";
    size_t at = contentType.find(key);
    // Takes all that follows the key, so it suits a content type that ends with an unquoted
    // boundary, as Serialize() writes it.
    return at == std::string::npos ? std::string() : contentType.substr(at + key.size());
}

} // namespace

TEST(MultipartBody, AddedPartsKeepTextAndBytes)
{
    MultipartBody body;
    body.AddPart(L"text", L"\u00fc x");
    // A byte string is stored as it is, while the wide text above is stored as UTF-8.
    body.AddPart(L"bytes", std::string("\x41\xC3", 2));
    EXPECT_EQ(body.GetPartData(L"text"), "\xC3\xBC x");
    EXPECT_EQ(body.GetPart(L"text"), L"\u00fc x");
    // 0xC3 starts a two-byte UTF-8 sequence, but nothing follows it. GetPart() gives 0xFFC3, that
    // is 0xFF00 plus the byte, while GetPartData() still returns the stored bytes.
    EXPECT_EQ(body.GetPart(L"bytes"), (std::wstring{wchar_t(0x41), wchar_t(0xFFC3)}));
    EXPECT_EQ(body.GetPartData(L"bytes"), "\x41\xC3");
    EXPECT_TRUE(body.HasPart(L"text"));
    EXPECT_FALSE(body.HasPart(L"Text"));
    // A missing part reads as empty, so HasPart() is needed to tell it from a part without data.
    EXPECT_EQ(body.GetPart(L"missing"), L"");
    EXPECT_EQ(body.GetPartData(L"missing"), "");
    body.AddPart(L"text", L"replaced");
    EXPECT_EQ(body.GetPart(L"text"), L"replaced");
    body.Clear();
    EXPECT_FALSE(body.HasPart(L"bytes"));
}

TEST(MultipartBody, PartsAsNumbers)
{
    MultipartBody body;
    body.AddPart(L"half", L"2.5");
    body.AddPart(L"blank", L"2.5 ");
    body.AddPart(L"word", L"abc");
    body.AddPart(L"huge", L"1e999");
    body.AddPart(L"empty", L"");
    // A value counts only if the whole text is a number in range; otherwise the given default
    // comes back. One trailing blank is enough to refuse 2.5, and 1e999 is beyond what a double
    // can hold.
    EXPECT_EQ(body.GetPartAsDouble(L"half", -1), 2.5);
    EXPECT_EQ(body.GetPartAsDouble(L"blank", -1), -1);
    EXPECT_EQ(body.GetPartAsDouble(L"word", -1), -1);
    EXPECT_EQ(body.GetPartAsDouble(L"huge", -1), -1);
    EXPECT_EQ(body.GetPartAsDouble(L"empty", -1), -1);
    EXPECT_EQ(body.GetPartAsDouble(L"missing", -1), -1);
}

TEST(MultipartBody, ParsesUrlEncodedFields)
{
    struct Case {
        const char* body;
        std::vector<std::pair<std::wstring, std::string>> parts;
    };
    // The first = splits name and value, so k=a=b gives a=b, and a field without = gets an empty
    // value. A second & in a row becomes part of the next name. A + stays a plus sign, the broken
    // escape %zz leaves z, and the last of several equal names wins.
    const Case cases[] = {
        {"a=1&b=x%20y", {{L"a", "1"}, {L"b", "x y"}}},
        {"a=1&b=2&a=3", {{L"a", "3"}, {L"b", "2"}}},
        {"x", {{L"x", ""}}},
        {"", {}},
        {"a&&b", {{L"a", ""}, {L"&b", ""}}},
        {"%41%42=%C3%BC", {{L"AB", "\xC3\xBC"}}},
        {"+=+", {{L"+", "+"}}},
        {"a=%zz&=v", {{L"a", "z"}, {L"", "v"}}},
        {"k=a=b", {{L"k", "a=b"}}},
    };
    for (const Case& c : cases) {
        MultipartBody body;
        // A part from before shows that the parse clears the object, even when the new body is
        // empty.
        body.AddPart(L"stale", L"1");
        body.ParseURLEncoded(c.body);
        EXPECT_FALSE(body.HasPart(L"stale")) << c.body;
        for (const auto& [name, data] : c.parts) {
            EXPECT_TRUE(body.HasPart(name)) << c.body;
            EXPECT_EQ(body.GetPartData(name), data) << c.body;
        }
        std::string contentType;
        std::string serialised = body.Serialize(contentType);
        MultipartBody again;
        // The second parse must find the same data, which needs a name such as &b to be escaped on
        // the way out.
        again.ParseURLEncoded(serialised);
        for (const auto& [name, data] : c.parts)
            EXPECT_EQ(again.GetPartData(name), data) << c.body;
    }
    MultipartBody body;
    body.ParseURLEncoded("t=%C3%BC%20x");
    EXPECT_EQ(body.GetPart(L"t"), L"\u00fc x");
}

TEST(MultipartBody, ParsesAMultipartFormToTheExactBytes)
{
    MultipartBody body;
    body.ParseMultipart(TwoPartForm("XyZ"), "XyZ");
    ASSERT_TRUE(body.HasPart(L"file"));
    ASSERT_TRUE(body.HasPart(L"note"));
    EXPECT_EQ(body.GetPartData(L"file"), FileData);
    // GetPartData() keeps the escapes as sent, while GetPart() below decodes %C3%A9 to a single
    // character.
    EXPECT_EQ(body.GetPartData(L"note"), "caf%C3%A9 au lait");
    EXPECT_EQ(body.GetPart(L"note"), L"caf\u00e9 au lait");
}

TEST(MultipartBody, MultipartRoundTripKeepsHeadsAndBytes)
{
    MultipartBody body;
    body.ParseMultipart(TwoPartForm("XyZ"), "XyZ");
    std::string contentType;
    std::string serialised = body.Serialize(contentType);
    std::string boundary = BoundaryOf(contentType);
    ASSERT_EQ(contentType, "multipart/form-data; charset=utf-8; boundary=" + boundary);
    // 13 dashes, Boundary_ and 8 changing characters make 30. The size is asserted first because
    // substr(22) throws on a string shorter than 22.
    ASSERT_EQ(boundary.size(), 30u);
    EXPECT_EQ(boundary.substr(0, 22), "-------------Boundary_");
    for (char c : boundary.substr(22))
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << boundary;

    // Parts come out in order of name, so file goes before note although it was parsed second.
    // Their heads are written back as they came, the preamble is gone, and no line end follows the
    // closing delimiter.
    EXPECT_EQ(serialised,
        "--" + boundary + "\r\n"
        "Content-Disposition: form-data; name=\"file\"; filename=\"a.bin\"\r\n"
        "Content-Type: application/octet-stream\r\n"
        "\r\n" + FileData + "\r\n"
        "--" + boundary + "\r\n"
        "Content-Disposition: form-data; name=\"note\"\r\n"
        "\r\n"
        "caf%C3%A9 au lait\r\n"
        "--" + boundary + "--");

    MultipartBody again;
    again.ParseMultipart(serialised, boundary);
    EXPECT_EQ(again.GetPartData(L"file"), FileData);
    EXPECT_EQ(again.GetPartData(L"note"), "caf%C3%A9 au lait");

    std::string secondType;
    again.Serialize(secondType);
    EXPECT_NE(secondType, contentType) << "every serialisation draws a new boundary";
}

TEST(MultipartBody, BoundariesLongerThanSeventyCharactersMakeNoForm)
{
    struct Case {
        size_t length;
        bool form;
    };
    // 70 is the last length accepted and 71 the first refused; 30001 checks a length far beyond
    // that edge.
    for (const Case& c : {Case{1, true}, Case{70, true}, Case{71, false}, Case{30001, false}}) {
        const std::string boundary(c.length, 'q');
        MultipartBody parsed;
        parsed.ParseMultipart(TwoPartForm(boundary), boundary);
        EXPECT_EQ(parsed.HasPart(L"file"), c.form) << c.length;

        HTTPHeaders head;
        // ParseForm() takes the boundary from this header and, when it is too long, reports the
        // refusal by returning false.
        head.AddHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
        MultipartBody form;
        form.AddPart(L"stale", L"1");
        EXPECT_EQ(form.ParseForm(head, TwoPartForm(boundary)), c.form) << c.length;
        EXPECT_EQ(form.HasPart(L"stale"), !c.form) << "a refused body leaves the parts as they were: " << c.length;
        EXPECT_EQ(form.GetPartData(L"file"), c.form ? FileData : "") << c.length;
    }
}

TEST(MultipartBody, FormsByTheirContentType)
{
    struct Case {
        const char* contentType;
        const char* body;
        bool form;
        // Null where the body is refused, since there is no part to look for then.
        const wchar_t* part;
    };
    // A parameter such as charset does not change the media type, and the quotes around b are not
    // part of the boundary. A multipart type with no boundary, or an empty one, is refused.
    const Case cases[] = {
        {"application/x-www-form-urlencoded; charset=utf-8", "a=1", true, L"a"},
        {"multipart/form-data; boundary=\"b\"", "--b\r\nContent-Disposition: form-data; name=\"m\"\r\n\r\n1\r\n--b--",
            true, L"m"},
        {"multipart/form-data", "--b--", false, nullptr},
        {"multipart/form-data; boundary=", "--b--", false, nullptr},
        {"application/json", "{}", false, nullptr},
    };
    for (const Case& c : cases) {
        HTTPHeaders head;
        head.AddHeader("Content-Type", c.contentType);
        MultipartBody form;
        EXPECT_EQ(form.ParseForm(head, c.body), c.form) << c.contentType;
        if (c.part != nullptr) {
            EXPECT_TRUE(form.HasPart(c.part)) << c.contentType;
        }
    }
}

TEST(MultipartBody, MalformedPartsEndTheParse)
{
    const std::string disposition = "Content-Disposition: form-data; name=";
    struct Case {
        const char* label;
        std::string body;
        // Names that must be present. Of the others just c and x are checked, and they must be
        // absent in every case.
        std::vector<std::wstring> parts;
    };
    // A bad part stops the parse but leaves the parts before it: in the first case a is kept, and
    // c is not reached although it is well formed. A part may have no data, even with the closing
    // delimiter right after the blank line, and an empty name still makes a part.
    const Case cases[] = {
        {"part without Content-Disposition",
            "--b\r\n" + disposition + "\"a\"\r\n\r\n1\r\n"
            "--b\r\nContent-Type: text/plain\r\n\r\n2\r\n"
            "--b\r\n" + disposition + "\"c\"\r\n\r\n3\r\n--b--",
            {L"a"}},
        {"part without a blank line after its head",
            "--b\r\n" + disposition + "\"a\"\r\n\r\n1\r\n--b\r\n" + disposition + "\"c\"\r\n3\r\n--b--", {L"a"}},
        {"part without headers", "--b\r\n\r\n1\r\n--b--", {}},
        {"only the closing delimiter", "--b--", {}},
        {"no delimiter at all", "a=1", {}},
        {"no closing delimiter", "--b\r\n" + disposition + "\"a\"\r\n\r\n1\r\n", {}},
        {"empty data", "--b\r\n" + disposition + "\"e\"\r\n\r\n\r\n--b--", {L"e"}},
        {"data shorter than its line end", "--b\r\n" + disposition + "\"e\"\r\n\r\n--b--", {L"e"}},
        {"empty name", "--b\r\n" + disposition + "\"\"\r\n\r\nx\r\n--b--", {L""}},
    };
    for (const Case& c : cases) {
        MultipartBody body;
        body.AddPart(L"stale", L"1");
        body.ParseMultipart(c.body, "b");
        EXPECT_FALSE(body.HasPart(L"stale")) << c.label;
        for (const std::wstring& name : c.parts)
            EXPECT_TRUE(body.HasPart(name)) << c.label;
        for (const wchar_t* absent : {L"c", L"x"})
            EXPECT_FALSE(body.HasPart(absent)) << c.label;
    }
}

TEST(MultipartBody, LastDuplicateWins)
{
    const std::string head = "Content-Disposition: form-data; name=\"a\"\r\n\r\n";
    MultipartBody body;
    // Both parts use the same head, so the later data replaces the earlier, as with URL-encoded
    // fields.
    body.ParseMultipart("--b\r\n" + head + "first\r\n--b\r\n" + head + "second\r\n--b--", "b");
    EXPECT_EQ(body.GetPartData(L"a"), "second");
}

TEST(MultipartBody, AddedPartsSerialiseUrlEncoded)
{
    MultipartBody body;
    // The old text shows that Serialize() sets the content type even when there are no parts and
    // the result is empty.
    std::string contentType = "stale";
    EXPECT_EQ(body.Serialize(contentType), "");
    EXPECT_EQ(contentType, "application/x-www-form-urlencoded; charset=utf-8");

    body.AddPart(L"b", L"x y&z");
    body.AddPart(L"a \u00fc", std::string("\x01\xff", 2));
    // The order is by name, not by time of adding. A space becomes %20 and not +, which the parser
    // would keep as a plus sign. Bytes that are no valid text are escaped one by one in upper-case
    // hex.
    EXPECT_EQ(body.Serialize(contentType), "a%20%C3%BC=%01%FF&b=x%20y%26z");
    EXPECT_EQ(contentType, "application/x-www-form-urlencoded; charset=utf-8");
}

TEST(MultipartBody, AddedPartInAParsedFormGetsItsOwnDisposition)
{
    MultipartBody body;
    body.ParseMultipart("--b\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--b--", "b");
    // The parsed form keeps the object multipart, so the added part needs a head of its own. The
    // quote in its name is written with a backslash, since a bare one would end the quoted name
    // after q.
    body.AddPart(L"q\"uote", L"v");
    std::string contentType;
    std::string serialised = body.Serialize(contentType);
    std::string boundary = BoundaryOf(contentType);
    EXPECT_EQ(serialised,
        "--" + boundary + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n"
        "--" + boundary + "\r\nContent-Disposition: form-data; name=\"q\\\"uote\"\r\n\r\nv\r\n"
        "--" + boundary + "--");
}

TEST(MultipartBody, NameWithALineBreakIsRefusedInAMultipartForm)
{
    MultipartBody body;
    body.ParseMultipart("--b\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--b--", "b");
    // AddPart() takes the name; the exception comes from Serialize(), where the name has to go
    // into a header line and its line break would begin a further header.
    body.AddPart(L"x\r\nX-Injected: 1", L"v");
    std::string contentType;
    EXPECT_THROW(body.Serialize(contentType), KXException);
}
