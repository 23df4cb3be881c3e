/*
 * Pins down how JSON text is parsed and how loosely typed members become bools, ints, doubles and
 * points. Two ways of reading members differ on bad input: the GetMember functions return the
 * caller's default, while ReadMember keeps its target when the member is missing and lets
 * jsoncpp's exception through when the value does not convert. The parse tests cover the nesting
 * limit, independence of the locale and the rule that a failed parse keeps the old value. The
 * ParseUtf8 tests add the repair of invalid byte sequences.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <json/reader.h>
#include <json/value.h>

#include "Formats/JsonUtils.h"
#include "Elements/Path3D.h"
#include "Elements/Point3DKX.h"
#include "support/ScopedDecimalCommaLocale.h"

namespace {

// Uses EXPECT because GoogleTest's ASSERT macros need a function that returns void. After a parse
// error the test is marked as failed and the caller goes on with a null value.
Json::Value ParsedJson(const std::string& text)
{
    Json::Value value;
    std::string errors;
    EXPECT_TRUE(JsonUtils::Parse(text, value, errors)) << text << ": " << errors;
    return value;
}

// One object holding each member value of the tables below.
const Json::Value& Members()
{
    // Parsed once, at the first call, under whatever locale is active then. A test that runs alone
    // under the comma locale gets the same values because parsing does not depend on the locale.
    static const Json::Value members = ParsedJson(R"({
        "true": true, "false": false, "null": null, "zero": 0, "one": 1, "two": 2, "real": 2.5,
        "neg": -3.9, "big": 3000000000, "huge": 1e300,
        "s_true": "true", "s_on": "on", "s_1": "1", "s_false": "false", "s_off": "off", "s_0": "0",
        "s_yes": "yes", "s_TRUE": "TRUE", "s_42abc": "42abc", "s_abc": "abc", "s_big": "99999999999",
        "s_spaced": "  -17 ", "s_plus": "+5", "s_comma": "1,5", "s_unit": "12,5 m", "s_x1": "x1",
        "s_exp": "1e3", "s_tiny": "1e-400", "s_overflow": "1e400", "s_empty": "", "s_hex": "0x10",
        "array": [1], "object": {"a": 1}
    })");
    return members;
}

TEST(JsonUtilsGetMember, BoolValues)
{
    struct Case {
        const char* name;
        bool expected; // with the default false; the default true where it differs
        bool usesDefault;
    };
    // A null member counts as false, not as missing. Any nonzero number is true, even -3.9. Of the
    // strings, "yes" and "TRUE" are not recognised and lead to the default, as arrays and objects
    // do.
    const Case cases[] = {
        {"true", true, false}, {"one", true, false}, {"real", true, false}, {"neg", true, false},
        {"s_on", true, false}, {"s_1", true, false}, {"s_true", true, false},
        {"false", false, false}, {"zero", false, false}, {"null", false, false}, {"s_off", false, false},
        {"s_0", false, false}, {"s_false", false, false},
        {"s_yes", false, true}, {"s_TRUE", false, true}, {"array", false, true}, {"object", false, true},
        {"missing", false, true},
    };
    for (const Case& c : cases) {
        // Asking with both defaults tells a converted false from a fallback: the first stays
        // false, the second follows the default.
        EXPECT_EQ(JsonUtils::GetMemberBoolValue(Members(), c.name, false), c.expected) << c.name;
        EXPECT_EQ(JsonUtils::GetMemberBoolValue(Members(), c.name, true), c.usesDefault ? true : c.expected) << c.name;
    }
}

TEST(JsonUtilsGetMember, IntValues)
{
    struct Case {
        const char* name;
        int expected;
    };
    // The default -99 is a number that no conversion in the table gives. Fractions are cut towards
    // zero, so -3.9 becomes -3. A string is read as far as its digits go: "42abc" gives 42, "1,5"
    // gives 1 and "0x10" gives 0. 3000000000 and "99999999999" do not fit an int and give the
    // default rather than a wrapped number.
    const Case cases[] = {
        {"real", 2}, {"neg", -3}, {"true", 1}, {"false", 0}, {"null", 0}, {"two", 2},
        {"s_42abc", 42}, {"s_spaced", -17}, {"s_plus", 5}, {"s_comma", 1}, {"s_hex", 0},
        {"s_abc", -99}, {"s_big", -99}, {"s_empty", -99}, {"big", -99}, {"huge", -99},
        {"array", -99}, {"object", -99}, {"missing", -99},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JsonUtils::GetMemberIntValue(Members(), c.name, -99), c.expected) << c.name;
}

TEST(JsonUtilsGetMember, DoubleValuesInTheCLocale)
{
    korvex::test::ScopedDecimalCommaLocale commaLocale;
    struct Case {
        const char* name;
        double expected;
    };
    // A comma in a string counts as a decimal mark and trailing text is ignored, so "12,5 m" gives
    // 12.5. "0x10" gives 16 here but 0 as an int. Strings out of a double's range in either
    // direction, 1e-400 and 1e400, give the default, not zero or infinity.
    const Case cases[] = {
        {"real", 2.5}, {"big", 3000000000.0}, {"true", 1.0}, {"false", 0.0}, {"null", 0.0},
        {"s_comma", 1.5}, {"s_unit", 12.5}, {"s_spaced", -17.0}, {"s_exp", 1000.0}, {"s_42abc", 42.0},
        {"s_hex", 16.0},
        {"s_x1", -0.25}, {"s_empty", -0.25}, {"s_tiny", -0.25}, {"s_overflow", -0.25},
        {"array", -0.25}, {"object", -0.25}, {"missing", -0.25},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JsonUtils::GetMemberDoubleValue(Members(), c.name, -0.25), c.expected) << c.name;
}

TEST(JsonUtilsGetMember, ValuesThatAreNoObjectsGiveTheDefault)
{
    // The getters must look at the type before the member, since jsoncpp throws when a name is
    // looked up in an array, a string or a number.
    for (const Json::Value& value : {Json::Value(), Json::Value(Json::arrayValue), Json::Value("text"), Json::Value(5)}) {
        EXPECT_TRUE(JsonUtils::GetMemberBoolValue(value, "a", true));
        EXPECT_EQ(JsonUtils::GetMemberIntValue(value, "a", 7), 7);
        EXPECT_EQ(JsonUtils::GetMemberDoubleValue(value, "a", 7.5), 7.5);
    }
}

TEST(JsonUtilsReadMember, SetsPresentMembersAndLeavesMissingOnes)
{
    const Json::Value object = ParsedJson(R"({"n": 4, "r": 2.5, "b": true, "z": null, "s": "x"})");
    int number = 9;
    JsonUtils::ReadMember(object, "missing", number);
    EXPECT_EQ(number, 9);
    // A null member is present, so it overwrites the target with 0, unlike the missing one above.
    JsonUtils::ReadMember(object, "z", number);
    EXPECT_EQ(number, 0);
    JsonUtils::ReadMember(object, "r", number);
    EXPECT_EQ(number, 2);
    double real = 9;
    JsonUtils::ReadMember(object, "b", real);
    EXPECT_EQ(real, 1.0);
    // A null value acts as an object without members: the target keeps the 1.0 from the step
    // before and nothing is thrown.
    JsonUtils::ReadMember(Json::Value(), "n", real);
    EXPECT_EQ(real, 1.0);
    bool flag = false;
    JsonUtils::ReadMember(object, "n", flag);
    EXPECT_TRUE(flag);

    // jsoncpp's conversion errors reach the caller.
    EXPECT_THROW(JsonUtils::ReadMember(object, "s", number), Json::Exception);
    EXPECT_THROW(JsonUtils::ReadMember(Json::Value(Json::arrayValue), "n", number), Json::Exception);
}

TEST(JsonUtilsPoints, ReadAndWrite)
{
    const Point3DKX partial = JsonUtils::ReadPoint3D(ParsedJson(R"({"x": 5})"));
    EXPECT_EQ(partial.x, 5.0);
    EXPECT_EQ(partial.y, 0.0);
    EXPECT_EQ(partial.z, 0.0);
    // A number in quotes is not converted here; the GetMember functions would read it.
    EXPECT_THROW(JsonUtils::ReadPoint3D(ParsedJson(R"({"x": "5"})")), Json::Exception);

    Json::Value out = ParsedJson(R"({"other": 1})");
    // The vector is written into an object that already has a member, which must survive. Its
    // coordinates go under names other than "x", so ReadVector3D has to read them back, not
    // ReadPoint3D.
    JsonUtils::DumpVector3D(Point3DKX{1.5, -2.25, 1e-9}, out);
    const Point3DKX vector = JsonUtils::ReadVector3D(out);
    EXPECT_EQ(vector.x, 1.5);
    EXPECT_EQ(vector.y, -2.25);
    EXPECT_EQ(vector.z, 1e-9);
    EXPECT_EQ(out["other"].asInt(), 1);
    EXPECT_FALSE(out.isMember("x"));

    Json::Value point;
    JsonUtils::DumpPoint3D(Point3DKX{1, 2, 3}, point);
    // The expected text says 1.0 and not 1, because jsoncpp values of integer and real type do not
    // compare equal.
    EXPECT_EQ(point, ParsedJson(R"({"x": 1.0, "y": 2.0, "z": 3.0})"));
}

TEST(JsonUtilsPoints, PathVerticesAppendToAnArray)
{
    Json::Value out;
    JsonUtils::DumpPath3DVertices(Path3D(), out);
    // An empty path leaves the target null; it does not become an empty array.
    EXPECT_TRUE(out.isNull());

    const Path3D path{Point3DKX{1, 2, 3}, Point3DKX{4, 5, 6}};
    JsonUtils::DumpPath3DVertices(path, out);
    EXPECT_EQ(out, ParsedJson(R"([{"x": 1.0, "y": 2.0, "z": 3.0}, {"x": 4.0, "y": 5.0, "z": 6.0}])"));
    JsonUtils::DumpPath3DVertices(Path3D{Point3DKX{7, 8, 9}}, out);
    // The third vertex is added after the two from the call before, so repeated calls join paths
    // into one list.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[2]["z"].asDouble(), 9.0);
}

// Depth counts the arrays without the inner value: 3 and "1" give [[[1]]].
std::string NestedArrays(int depth, const std::string& inner)
{
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

TEST(JsonUtilsParse, DeepNestingIsAnErrorNotACrash)
{
    Json::Value root(5);
    std::string errors;
    // The open brackets go far past the limit, so parsing has to give up by depth, before the
    // missing closing brackets matter. The old value 5 stays in root.
    EXPECT_FALSE(JsonUtils::Parse(std::string(100000, '['), root, errors));
    EXPECT_NE(errors.find("stackLimit"), std::string::npos) << errors;
    EXPECT_EQ(root, Json::Value(5));

    // The outermost value is at level 1: 999 arrays around a number reach 1000.
    EXPECT_TRUE(JsonUtils::Parse(NestedArrays(JsonUtils::kMaxNestingDepth - 1, "1"), root, errors)) << errors;
    EXPECT_FALSE(JsonUtils::Parse(NestedArrays(JsonUtils::kMaxNestingDepth, "1"), root, errors));
    // Three arrays put the number at level 4, just within the limit given.
    EXPECT_TRUE(JsonUtils::Parse(NestedArrays(3, "1"), root, errors, 4));
    // Objects count like arrays: three of them put the number at level 4, which a limit of 3
    // refuses and a limit of 4 takes.
    EXPECT_FALSE(JsonUtils::Parse(R"({"a": {"b": {"c": 1}}})", root, errors, 3));
    EXPECT_TRUE(JsonUtils::Parse(R"({"a": {"b": {"c": 1}}})", root, errors, 4));
}

TEST(JsonUtilsParse, NumbersReadAlikeInEveryLocale)
{
    // The numbers in the string and in the comments, and the escaped quote, must not be mistaken
    // for values when decimal points are handled for the locale.
    const std::string text = R"({"a": [2.5, -0.125, 1.e2, 0.1, 12.5e-3, 1E+2, 7, -0.0, 123456789012345678901234.5],
        "s": "2.5 \" 3.5", /* 4.5 */ "c": 0.5 // 6.5
    })";
    // Parsed before the locale changes, as the reference for the second parse.
    const Json::Value inCLocale = ParsedJson(text);
    korvex::test::ScopedDecimalCommaLocale commaLocale;
    if (!commaLocale.Active())
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    const Json::Value inCommaLocale = ParsedJson(text);
    EXPECT_EQ(inCommaLocale, inCLocale);
    const Json::Value& a = inCommaLocale["a"];
    EXPECT_EQ(a[0].asDouble(), 2.5);
    EXPECT_EQ(a[1].asDouble(), -0.125);
    EXPECT_EQ(a[2].asDouble(), 100.0);
    EXPECT_EQ(a[3].asDouble(), 0.1);
    EXPECT_EQ(a[4].asDouble(), 0.0125);
    // A number without a point or exponent stays an integer.
    EXPECT_TRUE(a[6].isInt());
    // -0.0 equals 0.0 in a comparison, so the sign has to be checked separately.
    EXPECT_TRUE(std::signbit(a[7].asDouble()));
    EXPECT_EQ(inCommaLocale["s"].asString(), "2.5 \" 3.5");
    EXPECT_EQ(inCommaLocale["c"].asDouble(), 0.5);

    // Malformed numbers stay malformed.
    Json::Value root;
    std::string errors;
    // The second point in "1.5.5" must remain an error and not be dropped or turned into a
    // separator.
    for (const char* bad : {"[1.5e]", "[-.]", "[1.5.5]"})
        EXPECT_FALSE(JsonUtils::Parse(bad, root, errors)) << bad;
}

TEST(JsonUtilsParse, MalformedTextGivesAnErrorAndKeepsTheValue)
{
    for (const char* text : {"", "{", "{\"a\": }", "[1, 2", "nul", "\"open"}) {
        Json::Value root("kept");
        std::string errors;
        EXPECT_FALSE(JsonUtils::Parse(text, root, errors)) << text;
        EXPECT_FALSE(errors.empty()) << text;
        EXPECT_EQ(root.asString(), "kept") << text;
    }
    Json::Value root;
    // A successful parse must clear an error text left over from an earlier call.
    std::string errors = "stale";
    EXPECT_TRUE(JsonUtils::Parse(R"({"a": [1, "two", null]})", root, errors));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(root["a"][1].asString(), "two");
}

TEST(JsonUtilsParseUtf8, InvalidSequencesInNamesAndStringsBecomeTheReplacementCharacter)
{
    // These are the UTF-8 bytes of U+FFFD.
    const std::string replaced = "\xEF\xBF\xBD";
    // A null expected value means that the result must equal that of the plain Parse. The two
    // bytes of the overlong form become one mark, not two. The lone surrogate is written as an
    // escape, so the text itself is valid and the bad character arises when the string is decoded.
    const struct {
        const char* reason;
        std::string text;
        Json::Value expected;
    } cases[] = {
        {"a byte that begins no sequence", "\"k\xFF\"", Json::Value("k" + replaced)},
        {"a sequence the text ends inside", "\"v\xC3\"", Json::Value("v" + replaced)},
        {"an overlong form, one mark for the sequence", "\"\xC0\xAF\"", Json::Value(replaced)},
        {"an escaped lone low surrogate", R"("a\udc00b")", Json::Value("a" + replaced + "b")},
        {"valid text stays", "\"\xC5\xA1\xE2\x82\xAC\xF0\x9F\x98\x80\"",
            Json::Value("\xC5\xA1\xE2\x82\xAC\xF0\x9F\x98\x80")},
        {"no text stays", "[1, 2.5, true, null]", Json::Value()},
    };
    for (const auto& [reason, text, expected] : cases) {
        Json::Value root;
        std::string errors;
        ASSERT_TRUE(JsonUtils::ParseUtf8(text, root, errors)) << reason << ": " << errors;
        if (!expected.isNull())
            EXPECT_EQ(root, expected) << reason;
        else
            EXPECT_EQ(root, ParsedJson(text)) << reason;
    }
}

TEST(JsonUtilsParseUtf8, NestedMembersAreRepairedAndMalformedTextStaysAnError)
{
    Json::Value root;
    std::string errors;
    // Puts bad bytes into a member name, a string inside an array and a name inside an object in
    // that array, so the repair must reach all levels.
    const std::string text = "{\"user_data\": {\"unique\": {\"k\xFF\": [\"v\xFE\", {\"n\xC3\": 1}]}}, \"ok\": 2}";
    ASSERT_TRUE(JsonUtils::ParseUtf8(text, root, errors)) << errors;
    const Json::Value& unique = root["user_data"]["unique"];
    // One name in the list shows that the repaired name replaced the broken one and was not added
    // beside it.
    ASSERT_EQ(unique.getMemberNames(), std::vector<std::string>{"k\xEF\xBF\xBD"});
    const Json::Value& list = unique["k\xEF\xBF\xBD"];
    EXPECT_EQ(list[0].asString(), "v\xEF\xBF\xBD");
    EXPECT_EQ(list[1]["n\xEF\xBF\xBD"].asInt(), 1);
    EXPECT_EQ(root["ok"].asInt(), 2);

    root = Json::Value("kept");
    // The bad byte can be repaired but the missing value cannot, so the parse fails and root keeps
    // its value.
    EXPECT_FALSE(JsonUtils::ParseUtf8("{\"k\xFF\": ", root, errors));
    EXPECT_FALSE(errors.empty());
    EXPECT_EQ(root.asString(), "kept");
}

} // namespace
