/*
 * Compares a compact JSON writer with jsoncpp's own stream writer, byte for byte, on values whose
 * text is easy to get wrong. A table case holds one literal that both writers must produce, so a
 * change in either of them shows up. A catalogue of more than 64 KiB checks the streamed route
 * against the same reference, and a target that stops taking bytes checks that writing ends there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <json/value.h>
#include <json/writer.h>

#include "Formats/CompactJsonWriter.h"
#include "support/ScopedDecimalCommaLocale.h"

namespace {

// The text the web API's answers had when jsoncpp's stream writer wrote them.
std::string JsoncppCompactText(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    // With an empty indentation jsoncpp writes no line breaks and no spaces around colons.
    builder["indentation"] = "";
    builder["commentStyle"] = "None";
    return Json::writeString(builder, value);
}

// Assigning past the end of a jsoncpp array fills the gap with nulls: index 2 makes the size 3,
// then index 5 makes it 6.
Json::Value SparseArray()
{
    Json::Value array(Json::arrayValue);
    array[2] = 1;
    array[5] = "x";
    return array;
}

Json::Value SortedMembers()
{
    Json::Value object(Json::objectValue);
    // The value is the name's length in bytes, 3 for the name with a NUL and 2 for the two-byte
    // letter. The NUL name needs its length given, or it would end after "a". Names sort by
    // unsigned bytes, so NUL comes before "b" and 0xC3 comes last.
    for (const std::string& name : std::vector<std::string> { "b", "a", std::string("a\0b", 3), "ab", "\xc3\xa9", "" })
        object[name] = static_cast<int>(name.size());
    return object;
}

Json::Value CommentedArray()
{
    Json::Value value(Json::arrayValue);
    value.append(1);
    value[0].setComment(std::string("// one"), Json::commentAfterOnSameLine);
    value.setComment(std::string("/* all */"), Json::commentBefore);
    return value;
}

// About 100 KB: more than one piece of the writer's output.
Json::Value CatalogueItems()
{
    Json::Value items(Json::arrayValue);
    for (int i = 0; i < 1200; ++i) {
        Json::Value item(Json::objectValue);
        item["id"] = i;
        item["name"] = "Mineral wool board " + std::to_string(i);
        item["lambda"] = 0.034 + (i % 10) / 1000.0;
        items.append(item);
    }
    return items;
}

struct WriterCase {
    const char* what;
    Json::Value value;
    const char* text; // the expected text, also checked against jsoncpp
};

// Some number cases have no direct JSON form: NaN becomes null and infinity becomes a number too
// large for a double. A whole real keeps its ".0", which sets it apart from an integer.
std::vector<WriterCase> WriterCases()
{
    const double infinity = std::numeric_limits<double>::infinity();
    // The text beyond the basic plane is U+1F600: less 0x10000 it is 0xF600, whose upper ten bits
    // give d83d and lower ten de00. The stray continuation is read as a two-byte sequence, (0x82 &
    // 0x1F) << 6 | (0x41 & 0x3F) = 0x81, so the letter A is consumed with it.
    return {
        { "null", Json::Value(), "null" },
        { "whole real", Json::Value(3.0), "3.0" },
        { "negative zero", Json::Value(-0.0), "-0.0" },
        { "17 digits", Json::Value(0.1), "0.10000000000000001" },
        { "exponent", Json::Value(1e300), "1.0000000000000001e+300" },
        { "NaN", Json::Value(std::nan("")), "null" },
        { "infinity", Json::Value(infinity), "1e+9999" },
        { "negative infinity", Json::Value(-infinity), "-1e+9999" },
        { "smallest integer", Json::Value(std::numeric_limits<Json::Int64>::min()), "-9223372036854775808" },
        { "largest unsigned", Json::Value(std::numeric_limits<Json::UInt64>::max()), "18446744073709551615" },
        { "short escapes", Json::Value("\"\\\b\f\n\r\t/"), R"("\"\\\b\f\n\r\t/")" },
        { "control and NUL", Json::Value(std::string("\x01\x00\x1f\x7f", 4)), "\"\\u0001\\u0000\\u001f\x7f\"" },
        { "two-byte letter", Json::Value("\xc5\xbe"), R"("\u017e")" },
        { "beyond the basic plane", Json::Value("\xf0\x9f\x98\x80"), R"("\ud83d\ude00")" },
        { "encoded surrogate", Json::Value("\xed\xa0\x80"), R"("\ufffd")" },
        { "overlong", Json::Value("\xc0\x80"), R"("\ufffd")" },
        { "cut short", Json::Value("a\xe2\x82"), R"("a\ufffd\ufffd")" },
        { "stray continuation", Json::Value("\x82\x41"), R"("\u0081")" },
        { "five-byte lead", Json::Value("\xf8x"), R"("\ufffdx")" },
        { "empty containers", Json::Value(Json::arrayValue), "[]" },
        { "sparse array", SparseArray(), R"([null,null,1,null,null,"x"])" },
        { "member order", SortedMembers(), "{\"\":0,\"a\":1,\"a\\u0000b\":3,\"ab\":2,\"b\":1,\"\\u00e9\":2}" },
        { "comments left out", CommentedArray(), "[1]" },
        { "static string", Json::Value(Json::StaticString("\xc3\xa9")), R"("\u00e9")" },
    };
}

TEST(CompactJsonWriter, WritesWhatJsoncppWrites)
{
    for (const WriterCase& c : WriterCases()) {
        EXPECT_EQ(CompactJsonWriter::ToString(c.value), c.text) << c.what;
        EXPECT_EQ(JsoncppCompactText(c.value), c.text) << c.what;
    }
}

TEST(CompactJsonWriter, RealsIgnoreTheLocale)
{
    korvex::test::ScopedDecimalCommaLocale comma;
    // Without such a locale the comparison would pass whatever the writer did, so the test is
    // skipped.
    if (!comma.Active())
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    const Json::Value value(2.5);
    EXPECT_EQ(CompactJsonWriter::ToString(value), "2.5");
    EXPECT_EQ(JsoncppCompactText(value), "2.5");
}

TEST(CompactJsonWriter, StreamedTextIsTheWholeText)
{
    const Json::Value catalogue = CatalogueItems();
    std::stringbuf pieces;
    CompactJsonWriter::Write(catalogue, pieces);
    const std::string expected = JsoncppCompactText(catalogue);
    // Fails if the catalogue shrinks so far that the comparison no longer covers a text written in
    // several pieces.
    EXPECT_GT(expected.size(), 65536u);
    EXPECT_EQ(pieces.str(), expected);
    EXPECT_EQ(CompactJsonWriter::ToString(catalogue), expected);
}

// A target that takes a few bytes and then no more, as a socket whose peer left.
class RefusingStreamBuffer : public std::streambuf {
public:
    size_t taken = 0;
    int offers = 0;

protected:
    std::streamsize xsputn(const char*, std::streamsize count) override
    {
        ++offers;
        // The first offer is taken up to 100 bytes and later ones not at all. A count below the
        // one offered is how a stream buffer reports a short write.
        const std::streamsize took = taken == 0 ? std::min<std::streamsize>(count, 100) : 0;
        taken += static_cast<size_t>(took);
        return took;
    }
};

TEST(CompactJsonWriter, StopsHandingOverWhenTheTargetRefuses)
{
    RefusingStreamBuffer target;
    CompactJsonWriter::Write(CatalogueItems(), target);
    EXPECT_EQ(target.taken, 100u);
    // One offer means that the writer neither retries the rest of the refused piece nor goes on to
    // the next.
    EXPECT_EQ(target.offers, 1);
}

} // namespace
