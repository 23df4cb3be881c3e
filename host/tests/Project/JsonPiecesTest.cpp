/*
 * Compares reading a JSON object piece by piece with one ordinary parse under the same settings.
 * ReadWhole gives the reference value and ReadPieces the answer under test: Read with an equal
 * value, Whole where the text is left to the ordinary parse, or Stopped when the callback asks for
 * it.
 */
#include <gmock/gmock.h>

#include <memory>
#include <string>

#include "Project/JsonPieces.h"

namespace {

using HostProject::PiecesRead;

// Both ways of reading take these settings, so they share the nesting limit of 64 and the refusal
// of duplicate keys.
Json::CharReaderBuilder ProjectSettings()
{
    Json::CharReaderBuilder builder;
    builder["stackLimit"] = 64;
    builder["rejectDupKeys"] = true;
    return builder;
}

// The reader's answer for the whole text; false when it refuses it.
bool ReadWhole(const std::string& text, Json::Value& json)
{
    const Json::CharReaderBuilder settings = ProjectSettings();
    std::unique_ptr<Json::CharReader> reader(settings.newCharReader());
    std::string errors;
    // JsonCpp throws when the nesting passes the stack limit, where for other errors parse returns
    // false; both count as a refusal here.
    try {
        return reader->parse(text.data(), text.data() + text.size(), &json, &errors);
    } catch (const std::exception&) {
        return false;
    }
}

// The callback answers false to the first stopAfter questions and true from then on, so 0 stops at
// the first question. The default of -1 never stops and counts nothing.
PiecesRead ReadPieces(const std::string& text, Json::Value& json, int stopAfter = -1)
{
    int asked = 0;
    return HostProject::ReadInPieces(text, ProjectSettings(), [&]() { return stopAfter >= 0 && asked++ >= stopAfter; },
        json);
}

std::string Nested(int depth)
{
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(JsonPieces, AnObjectReadInPiecesIsWhatTheReaderReadsWhole)
{
    const char* const texts[] = {
        "{}",
        " {\"elements\": []} ",
        "{\"elements\": [{\"kind\": \"wall\", \"polygon\": [[[0, 0], [1, 0]]]}, {\"kind\": \"slab\"}], \"activeStory\": 2}",
        // Brackets, commas and comment marks inside strings; escaped quotes.
        "{\"a\": [\"]}\", \"\\\"[\", \"//\", \"/*\"], \"b\": {\"c\": \"}\"}}",
        // Comments between and inside pieces.
        "// a project\n{ /* first */ \"a\": [1, /* one */ 2 // two\n], \"b\": true }\n",
        "{\"a\": [], \"b\": {}, \"c\": null, \"d\": -1.5e3, \"e\": \"x\"}",
        // What follows the object is left, as the reader leaves it.
        "{\"a\": [1]} trailing",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        Json::Value whole;
        Json::Value pieces;
        ASSERT_TRUE(ReadWhole(text, whole));
        ASSERT_EQ(ReadPieces(text, pieces), PiecesRead::Read);
        EXPECT_EQ(pieces, whole);
    }
}

TEST(JsonPieces, WhatThePiecesDoNotTakeIsLeftToTheWholeRead)
{
    // Whole does not mean that the text is broken: "[1, 2]" is valid, but no object. The last two
    // rows are one level too deep: object, array and 63 more make 65, and so do the object and 64
    // arrays.
    const std::string texts[] = {
        "[1, 2]",
        "\xEF\xBB\xBF{\"a\": 1}",
        "{\"a\": [1], \"a\": [2]}",
        "{\"a\": [1, 2,]}",
        "{\"a\": 1,}",
        "{\"a\": [1 2]}",
        "{\"a\": 12x}",
        "{\"a\": [\"open]}",
        "{\"a\": [1] /* open",
        "{\"a\": [{\"b\": 1]}",
        "{'a': 1}",
        "{\"a\": [" + Nested(63) + "]}",
        "{\"a\": " + Nested(64) + "}",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        Json::Value pieces;
        EXPECT_EQ(ReadPieces(text, pieces), PiecesRead::Whole);
    }
}

TEST(JsonPieces, TheNestingBoundIsTheWholeTextsAtEveryDepth)
{
    // Each text is exactly 64 levels deep, for example 1 object + 1 array + 62 arrays. A piece
    // parsed by itself is shallower than the text, so the levels around it have to count too.
    for (const std::string& text :
        {"{\"a\": [" + Nested(62) + "]}", "{\"a\": " + Nested(63) + "}", "{\"a\": {\"b\": " + Nested(62) + "}}"}) {
        SCOPED_TRACE(text);
        Json::Value whole;
        Json::Value pieces;
        ASSERT_TRUE(ReadWhole(text, whole)) << "within the bound read whole";
        EXPECT_EQ(ReadPieces(text, pieces), PiecesRead::Read);
        EXPECT_EQ(pieces, whole);
    }
}

TEST(JsonPieces, TheStopIsAskedBetweenPieces)
{
    const std::string text = "{\"a\": [1, 2, 3], \"b\": 4}";
    // Stops due after 0 to 3 questions all take effect, while one due after 4 never comes: this
    // text leads to exactly four questions.
    for (int stopAfter = 0; stopAfter < 4; ++stopAfter) {
        Json::Value pieces;
        EXPECT_EQ(ReadPieces(text, pieces, stopAfter), PiecesRead::Stopped) << stopAfter;
    }
    Json::Value pieces;
    EXPECT_EQ(ReadPieces(text, pieces, 4), PiecesRead::Read);
}

} // namespace
