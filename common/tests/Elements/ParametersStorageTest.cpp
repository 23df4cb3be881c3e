/*
 * Checks a storage of named parameters filled by FromJson and written back by ToJson. A parameter
 * becomes one record with a name, a kind and a value. Array elements lie in pools shared by the
 * records, numbers and booleans in doubles and strings in textPool cut up by stringEnds, and a
 * record finds them by start and dimensions. Reading appends to the pools and refuses an array
 * that does not fit one record, and writing refuses a record that points outside the pools.
 */
#include <gtest/gtest.h>

#include <string>

#include <json/value.h>

#include "Diagnostics/exceptions.h"
#include "Elements/TParametersStorage.h"
#include "support/GoldenJson.h"

namespace {

using korvex::test::ParseJson;
using korvex::test::PrintJson;

Json::Value Written(const TParametersStorage& storage)
{
    Json::Value out(Json::objectValue);
    storage.ToJson(out);
    return out;
}

// String i runs from the end of the one before it, or 0 for the first, to stringEnds[i]: ab takes
// 0 to 2 and cde 2 to 5. An index below zero or past the last string gives an empty text.
TEST(TParametersStorage, StringsEndWhereTheNextBegins)
{
    TParametersStorage storage;
    EXPECT_EQ(0, storage.AddStringParam(std::wstring(L"ab")));
    EXPECT_EQ(1, storage.AddStringParam(std::string("cde")));
    EXPECT_EQ((std::vector<int32_t>{2, 5}), storage.stringEnds);
    EXPECT_EQ(L"abcde", storage.textPool);
    EXPECT_EQ(L"ab", storage.GetStringParam(0));
    EXPECT_EQ(L"cde", storage.GetStringParam(1));
    EXPECT_EQ(L"", storage.GetStringParam(2));
    EXPECT_EQ(L"", storage.GetStringParam(-1));

    // UTF-8 is converted: one wide character per code point.
    EXPECT_EQ(2, storage.AddStringParam(std::string("\xC5\xBE\xF0\x9F\x98\x80")));
    // The six bytes are two code points, so the end moves from 5 to 7.
    EXPECT_EQ(7, storage.stringEnds.back());
    EXPECT_EQ(L"\u017E\U0001F600", storage.GetStringParam(2));
}

// A flat array of two is held as 2 rows by 1 column, the same shape as [[1], [2]], so the latter
// comes back flat. Booleans in arrays come back as 1.0 and 0.0, a single null as an empty string
// and an empty array as null.
TEST(TParametersStorage, ReadsMembersInNameOrderAndWritesThemBack)
{
    const struct {
        const char* name;
        const char* posted;
        const char* written;
    } cases[] = {
        {"scalars", R"({"n": 2.5, "s": "x", "b": true, "f": false, "z": null})",
            R"({"b": true, "f": false, "n": 2.5, "s": "x", "z": ""})"},
        {"an array and a string", R"({"b": [1, 2], "a": "x"})", R"({"a": "x", "b": [1.0, 2.0]})"},
        {"strings before an array of strings", R"({"s": "x", "t": ["y", "z"]})", R"({"s": "x", "t": ["y", "z"]})"},
        {"booleans as numbers", R"({"b": [true, false]})", R"({"b": [1.0, 0.0]})"},
        {"one column written flat", R"({"m": [[1], [2]]})", R"({"m": [1.0, 2.0]})"},
        {"rows of columns", R"({"m": [[1, 2, 3], [4, 5, 6]], "s": [["a", "b"], ["c", "d"]]})",
            R"({"m": [[1.0, 2.0, 3.0], [4.0, 5.0, 6.0]], "s": [["a", "b"], ["c", "d"]]})"},
        {"mixed booleans and numbers", R"({"m": [true, 2]})", R"({"m": [1.0, 2.0]})"},
        {"an empty array stays null", R"({"e": [], "n": 1})", R"({"e": null, "n": 1.0})"},
        {"utf-8 text", R"({"t": "\u017elut\u00fd"})", R"({"t": "\u017elut\u00fd"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TParametersStorage storage;
        storage.FromJson(ParseJson(c.posted));
        EXPECT_EQ(PrintJson(ParseJson(c.written)), PrintJson(Written(storage)));
    }
}

TEST(TParametersStorage, RecordsKindsDimensionsAndStarts)
{
    TParametersStorage storage;
    // Name order puts a first although b was posted before it.
    storage.FromJson(ParseJson(R"({"b": [1, 2], "a": "x"})"));
    ASSERT_EQ(2u, storage.records.size());
    EXPECT_STREQ("a", storage.records[0].name);
    EXPECT_EQ(TParameterRecord::EString, storage.records[0].kind);
    EXPECT_EQ(0, storage.records[0].value.stringIndex);
    EXPECT_STREQ("b", storage.records[1].name);
    EXPECT_EQ(TParameterRecord::ENumberArray, storage.records[1].kind);
    EXPECT_EQ(2, storage.records[1].value.dimensions.first);
    EXPECT_EQ(1, storage.records[1].value.dimensions.second);
    EXPECT_EQ(0, storage.records[1].start);

    // Nothing is cleared: a second read appends, with starts after what is stored.
    storage.FromJson(ParseJson(R"({"s": "y", "t": ["p", "q"], "u": [[true, false], [false, true]]})"));
    ASSERT_EQ(5u, storage.records.size());
    EXPECT_EQ(TParameterRecord::EStringArray, storage.records[3].kind);
    // The strings so far are x and y, so the array starts at string 2; the boolean array starts at
    // double 2, after the 1 and 2 of b. A start counts in the pool of its own kind.
    EXPECT_EQ(2, storage.records[3].start);
    EXPECT_EQ(TParameterRecord::EBooleanArray, storage.records[4].kind);
    EXPECT_EQ(2, storage.records[4].start);
    EXPECT_EQ(2, storage.records[4].value.dimensions.second);
    EXPECT_EQ((std::vector<double>{1, 2, 1, 0, 0, 1}), storage.doubles);
}

TEST(TParametersStorage, RefusesArraysThatDoNotFitOneRecord)
{
    const char* const refused[] = {
        R"({"p": [1, "a"]})",
        R"({"p": ["a", true]})",
        R"({"p": [1, [2]]})",
        R"({"p": [[1], 2]})",
        R"({"p": [[1, 2], [3]]})",
        R"({"p": [[], []]})",
        R"({"p": [[1], ["a"]]})",
        R"({"p": [null]})",
        R"({"p": [{"a": 1}]})",
        R"({"p": [[[1]]]})",
    };
    for (const char* posted : refused) {
        SCOPED_TRACE(posted);
        TParametersStorage storage;
        // The parameter stored first makes leftovers visible: if [1, "a"] had left its 1 in the
        // pool when it was refused, doubles would not be empty below.
        storage.FromJson(ParseJson(R"({"kept": ["k"]})"));
        try {
            storage.FromJson(ParseJson(posted));
            FAIL() << "no exception";
        } catch (const KXException& error) {
            EXPECT_STREQ("Invalid parameter: p", error.what());
        }
        EXPECT_EQ(1u, storage.records.size());
        EXPECT_EQ(1, storage.GetStringCount());
        EXPECT_TRUE(storage.doubles.empty());
    }
}

TEST(TParametersStorage, ParametersBeforeAFailureStay)
{
    TParametersStorage storage;
    const std::string longName(40, 'n');
    // Name order again: a is stored before the 40-letter name is refused, so a failed read undoes
    // nothing that came before. In the second read b stays for the same reason, giving two
    // records.
    EXPECT_THROW(storage.FromJson(ParseJson(R"({"a": 1, ")" + longName + R"(": 2})")), KXException);
    EXPECT_EQ(1u, storage.records.size());
    EXPECT_THROW(storage.FromJson(ParseJson(R"({"b": 1, "c": {"x": 1}})")), Json::Exception);
    EXPECT_EQ(2u, storage.records.size());
}

TEST(TParametersStorage, WritingRefusesRecordsOutsideThePools)
{
    const auto record = [](int32_t kind, int32_t rows, int32_t columns, int32_t start) {
        TParameterRecord r;
        r.name = "bad";
        r.kind = kind;
        r.value.dimensions = {rows, columns};
        r.start = start;
        return r;
    };
    TParameterRecord badString;
    badString.name = "bad";
    badString.kind = TParameterRecord::EString;
    badString.value.stringIndex = 3;
    // The pools hold two doubles and one string. Three elements from 0, or one from 2, run past
    // the doubles. 0x40000000 times itself is 2 to the power 60, whose low 32 bits are zero, so a
    // 32-bit product would look like an empty array.
    const TParameterRecord refused[] = {
        record(TParameterRecord::ENumberArray, 3, 1, 0),
        record(TParameterRecord::ENumberArray, 1, 1, 2),
        record(TParameterRecord::EBooleanArray, 1, 1, -1),
        record(TParameterRecord::EStringArray, 2, 2, 0),
        record(TParameterRecord::ENumberArray, 1, -1, 0),
        record(TParameterRecord::ENumberArray, 0x40000000, 0x40000000, 0),
        badString,
    };
    for (const TParameterRecord& r : refused) {
        TParametersStorage storage;
        storage.doubles = {1, 2};
        storage.AddStringParam(std::string("s"));
        storage.records = {r};
        try {
            Written(storage);
            // Adds a failure without leaving the test, so the remaining records are still tried.
            ADD_FAILURE() << "no exception for kind " << r.kind;
        } catch (const KXException& error) {
            EXPECT_STREQ("Invalid parameter: bad", error.what());
        }
    }
}

} // namespace
