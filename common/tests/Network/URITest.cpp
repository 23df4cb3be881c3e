#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "Network/MultipartBody.h"
#include "Network/URI.h"

namespace {

using Params = std::map<std::wstring, std::wstring>;

struct ParseCase {
    const char* label;
    std::string utf8;    // parsed from UTF-8 when wide is empty
    std::wstring wide;
    std::wstring protocol;
    std::wstring server;
    int port;
    std::wstring localPart;
    Params parameters;
    std::wstring fragment;
};

URI Parse(const ParseCase& c)
{
    return c.wide.empty() ? URI(c.utf8) : URI(c.wide);
}

} // namespace

TEST(URI, ParsesTheTextIntoItsParts)
{
    const ParseCase cases[] = {
        {"full", "https://hostname:8443/a/b/?x=1#top", L"", L"https", L"hostname", 8443, L"a/b", {{L"x", L"1"}}, L"top"},
        {"server only, UTF-8", "http://hostname", L"", L"http", L"hostname", -1, L"", {}, L""},
        {"server only, wide", "", L"http://hostname", L"http", L"", -1, L"hostname", {}, L""},
        {"leading dot, wide", "", L".hostname", L"", L".hostname", -1, L"", {}, L""},
        {"request target", "/element/wall/12?geometry=1&quantities", L"", L"", L"", -1, L"element/wall/12",
            {{L"geometry", L"1"}, {L"quantities", L""}}, L""},
        {"later duplicate wins", "/p?a=1&a=2", L"", L"", L"", -1, L"p", {{L"a", L"2"}}, L""},
        {"port that is not a number", "hostname:abc/p", L"", L"", L"hostname", 0, L"p", {}, L""},
        {"port without path", "http://h:8080", L"", L"http", L"h", 8080, L"", {}, L""},
        {"wide with server and port", "", L"h:8080/x/", L"", L"h", 8080, L"x", {}, L""},
        {"percent-decoding", "/a%20b/%C3%BC?k%3D=v%26#fr%20ag", L"", L"", L"", -1, L"a b/\u00fc", {{L"k=", L"v&"}}, L"fr ag"},
        {"empty pair and key without value", "/p?a=1&&b", L"", L"", L"", -1, L"p", {{L"a", L"1"}, {L"", L""}, {L"b", L""}}, L""},
        {"empty query", "/p?", L"", L"", L"", -1, L"p", {}, L""},
        {"all slashes", "///", L"", L"", L"", -1, L"", {}, L""},
        {"encoded trailing slash", "/a%2F", L"", L"", L"", -1, L"a", {}, L""},
        {"host and request target", "localhost:24000/element/wall/{7C3A}", L"", L"", L"localhost", 24000,
            L"element/wall/{7C3A}", {}, L""},
        // A scheme separator in the query, path or fragment makes no scheme.
        {"URL in the query", "http://host/path?next=http://evil/x", L"", L"http", L"host", -1, L"path",
            {{L"next", L"http://evil/x"}}, L""},
        {"URL in the query of a request target", "/login?redirect=https://evil.example/", L"", L"", L"", -1, L"login",
            {{L"redirect", L"https://evil.example/"}}, L""},
        {"URL in the query, wide", "", L"/cb?u=https://evil/x", L"", L"", -1, L"cb", {{L"u", L"https://evil/x"}}, L""},
        {"URL in the path", "", L"/go/http://evil/x", L"", L"", -1, L"go/http://evil/x", {}, L""},
        {"URL in the fragment", "/p#http://evil", L"", L"", L"", -1, L"p", {}, L"http://evil"},
        // Text beyond ASCII, with and without escapes, in every part.
        {"UTF-8 beyond ASCII", "h\xC3\xA9ttp://h\xC3\xB4st:81/a/%C3%A4?\xC3\xA9=\xC3\xB6#f", L"", L"h\u00e9ttp",
            L"h\u00f4st", 81, L"a/\u00e4", {{L"\u00e9", L"\u00f6"}}, L"f"},
        // Beside a character beyond one byte, escapes stay single characters.
        {"wide beyond ASCII", "", L"http://h\u00f4st/\u0416/%C3%BC", L"http", L"h\u00f4st", -1, L"\u0416/\u00c3\u00bc", {},
            L""},
        {"wide bytes read as UTF-8", "", L"/\u00c3\u00bc", L"", L"", -1, L"\u00fc", {}, L""},
    };
    for (const ParseCase& c : cases) {
        URI uri = Parse(c);
        EXPECT_EQ(uri.GetProtocol(), c.protocol) << c.label;
        EXPECT_EQ(uri.GetServer(), c.server) << c.label;
        EXPECT_EQ(uri.GetPort(), c.port) << c.label;
        EXPECT_EQ(uri.GetLocalPart(), c.localPart) << c.label;
        EXPECT_EQ(uri.GetParameters(), c.parameters) << c.label;
        EXPECT_EQ(uri.GetFragment(), c.fragment) << c.label;
    }
}

TEST(URI, ConstructsFromCStrings)
{
    URI empty;
    EXPECT_EQ(empty.ToString(), "/");
    EXPECT_EQ(empty.GetPort(), -1);
    URI text("https://h\xC3\xBCst/x");
    EXPECT_EQ(text.GetServer(), L"h\u00fcst");
}

TEST(URI, Serialises)
{
    const std::pair<std::string, std::string> cases[] = {
        {"https://hostname:8443/a/b/?x=1#top", "https://hostname:8443/a/b?x=1#top"},
        {"http://hostname", "http://hostname/"},
        {"hostname:abc/p", "hostname/p"},
        {"/p?b=2&a=x%20y%2F#f%20g", "/p?a=x%20y%2F&b=2#f%20g"},
        {"/%C3%BC%20x", "/\xC3\xBC x"},
        {"http://h\xC3\xB4st:81/\xC3\xBC?\xC3\xA9=1", "http://h\xC3\xB4st:81/\xC3\xBC?%C3%A9=1"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(URI(text).ToString(), expected) << text;

    URI uri("https://example.org:443/api");
    uri.SetParameter(L"a b", L"\u00fc&");
    EXPECT_EQ(uri.SerializeServerPart(), "example.org:443");
    EXPECT_EQ(uri.SerializeAddressPart(), "/api?a%20b=%C3%BC%26");
    uri.SetHostPort(0);
    EXPECT_EQ(uri.SerializeServerPart(), "example.org");
    uri.SetLocalPart(L"raw/%20");
    EXPECT_EQ(uri.SerializeAddressPart(), "/raw/%20?a%20b=%C3%BC%26");
    EXPECT_EQ(URI("/only/path").SerializeServerPart(), "");
}

TEST(URI, IntegerParameters)
{
    URI uri("/p?zero=0&text=abc&seven=7&big=12345678901&neg=-3&mixed=12px");
    struct Case {
        const wchar_t* key;
        bool answer;
        long long value;
    };
    const Case cases[] = {
        {L"zero", false, 0}, {L"text", false, 0}, {L"seven", true, 7}, {L"big", true, 12345678901LL},
        {L"neg", true, -3}, {L"mixed", true, 12}, {L"missing", false, 55},
    };
    for (const Case& c : cases) {
        long long wide = 55;
        EXPECT_EQ(uri.GetParameter(c.key, wide), c.answer) << c.key;
        EXPECT_EQ(wide, c.value) << c.key;
    }
    int value = 55;
    EXPECT_FALSE(uri.GetParameter(L"zero", value));
    EXPECT_EQ(value, 0);
    value = 55;
    EXPECT_FALSE(uri.GetParameter(L"text", value));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(uri.GetParameter(L"seven", value));
    EXPECT_EQ(value, 7);
    value = 55;
    EXPECT_FALSE(uri.GetParameter(L"missing", value));
    EXPECT_EQ(value, 55);
}

TEST(URI, TextAndFloatingPointParameters)
{
    URI uri("/p?s=x%20y&half=2.5&zero=0.0&nan=nan&word=abc&empty=");
    std::wstring text = L"untouched";
    EXPECT_FALSE(uri.GetParameter(L"missing", text));
    EXPECT_EQ(text, L"untouched");
    EXPECT_TRUE(uri.GetParameter(L"s", text));
    EXPECT_EQ(text, L"x y");
    EXPECT_TRUE(uri.GetParameter(L"empty", text));
    EXPECT_EQ(text, L"");

    double number = 9;
    EXPECT_TRUE(uri.GetParameter(L"half", number));
    EXPECT_EQ(number, 2.5);
    EXPECT_FALSE(uri.GetParameter(L"zero", number));
    EXPECT_EQ(number, 0);
    EXPECT_TRUE(uri.GetParameter(L"nan", number));
    EXPECT_TRUE(std::isnan(number));
    EXPECT_FALSE(uri.GetParameter(L"word", number));
    EXPECT_EQ(number, 0);
    number = 9;
    EXPECT_FALSE(uri.GetParameter(L"missing", number));
    EXPECT_EQ(number, 9);
}

TEST(URI, SetsParameters)
{
    URI uri("/p?a=1&b=2");
    uri.SetParameters({{L"b", L"20"}, {L"c", L"30"}}, false);
    EXPECT_EQ(uri.GetParameters(), (Params{{L"a", L"1"}, {L"b", L"20"}, {L"c", L"30"}}));
    uri.SetParameters({{L"z", L"9"}}, true);
    EXPECT_EQ(uri.GetParameters(), (Params{{L"z", L"9"}}));
    uri.SetParameter(L"z", L"10");
    EXPECT_EQ(uri.GetParameters(), (Params{{L"z", L"10"}}));
}

TEST(URI, CopiesParametersIntoAForm)
{
    MultipartBody body;
    body.AddPart(L"old", L"gone");
    URI("/p?b=x%20y&a=%C3%BC").GetParameters(body);
    EXPECT_FALSE(body.HasPart(L"old"));
    EXPECT_EQ(body.GetPart(L"a"), L"\u00fc");
    EXPECT_EQ(body.GetPartData(L"a"), "\xC3\xBC");
    std::string contentType;
    EXPECT_EQ(body.Serialize(contentType), "a=%C3%BC&b=x%20y");
}

TEST(URI, HostEqualityIgnoresQueryAndFragment)
{
    const URI base("http://host:81/a/b?x=1#f");
    EXPECT_TRUE(base.HostEquals(URI("http://host:81/a/b?y=2")));
    EXPECT_TRUE(base.HostEquals(URI("http://host:81/a/b/#g")));
    EXPECT_FALSE(base.HostEquals(URI("http://host:81/a/c?x=1#f")));
    EXPECT_FALSE(base.HostEquals(URI("http://host:82/a/b?x=1#f")));
    EXPECT_FALSE(base.HostEquals(URI("https://host:81/a/b?x=1#f")));
    EXPECT_FALSE(base.HostEquals(URI("HTTP://host:81/a/b?x=1#f")));
    EXPECT_FALSE(base.HostEquals(URI("http://HOST:81/a/b?x=1#f")));
}

TEST(URI, RelativeMeansNamingAServer)
{
    EXPECT_TRUE(URI("http://host/x").IsRelative());
    EXPECT_FALSE(URI("/x").IsRelative());
}

TEST(URI, Codecs)
{
    EXPECT_EQ(URI::UrlDecode8("%41%zz%4"), "Az%4");
    EXPECT_EQ(URI::UrlDecode8("a%20b+c"), "a b+c");
    EXPECT_EQ(URI::UrlDecode8("%4a%4A%"), "JJ%");
    EXPECT_EQ(URI::UrlDecode8("%%41"), "41");
    EXPECT_EQ(URI::UrlDecode8("%00x"), std::string("\0x", 2));
    EXPECT_EQ(URI::UrlDecode8("%\xC3\xBC"), "\xBC");
    EXPECT_EQ(URI::UrlEncode("a b/\xC3\xBC", false), "a%20b%2F%C3%BC");
    EXPECT_EQ(URI::UrlEncode("a b/\xC3\xBC", true), "a b%2F%C3%BC");
    EXPECT_EQ(URI::UrlEncode("AZaz09-._~+*\r\n", false), "AZaz09-._~%2B%2A%0D%0A");
    EXPECT_EQ(URI::UrlEncode(std::string("\0\xff", 2), false), "%00%FF");
    EXPECT_EQ(URI::UrlEncode(L"a b\u00fc\u20ac"), "a%20b%C3%BC%E2%82%AC");
    EXPECT_EQ(URI::UrlDecode(L"%C3%BC"), L"\u00fc");
    EXPECT_EQ(URI::UrlDecode(L"x%20y+z"), L"x y+z");
    EXPECT_EQ(URI::UrlDecode("%E2%82%AC%20"), L"\u20ac ");
    // A character beyond one byte in the input: escapes stay single characters.
    EXPECT_EQ(URI::UrlDecode(L"\u010d%41%C3%BC"), std::wstring(L"\u010dA") + wchar_t(0xC3) + wchar_t(0xBC));
    EXPECT_EQ(URI::UrlDecode(L"%\u010d1"), L"1");
}

TEST(URI, EncodedTextRoundTrips)
{
    const std::wstring texts[] = {L"", L"plain", L"a b&c=d?e#f/g%h", L"\u00fc\u20ac\U0001F600", L"+~"};
    for (const std::wstring& text : texts)
        EXPECT_EQ(URI::UrlDecode(URI::UrlEncode(text)), text);
    URI uri;
    uri.SetParameter(L"k &=", L"v #?/%");
    URI again(uri.ToString());
    EXPECT_EQ(again.GetParameters(), uri.GetParameters());
}
