#pragma once
// What the user-data tests share: a document's printed text, JSON values written
// as text, and the round trip that every stored document must survive.
#include <string>

#include <gtest/gtest.h>
#include <json/value.h>

#include "Formats/JsonUtils.h"
#include "UserData/KorvexUserData.h"

namespace korvex::test {

inline std::string Printed(const KorvexUserData& document)
{
    std::string text;
    document.Serialize(text);
    return text;
}

// A rooted document's text whose "CustomProperties" hold the blocks' text.
inline std::string DocumentWithBlocks(const std::string& blocks)
{
    return "<KorvexUserData version=\"1.0\"><Properties /><CustomProperties>" + blocks +
        "</CustomProperties></KorvexUserData>";
}

// The JSON value of a text written in a test; fails the test when it does not parse.
inline Json::Value JsonOf(const std::string& text)
{
    Json::Value value;
    std::string errors;
    EXPECT_TRUE(JsonUtils::Parse(text, value, errors)) << text << ": " << errors;
    return value;
}

// The document's text reads back into a document that prints it again.
inline void ExpectReadsBack(const KorvexUserData& document)
{
    const std::string text = Printed(document);
    KorvexUserData copy;
    EXPECT_EQ(copy.ReadFromMemory(text.c_str()), 0) << text;
    EXPECT_EQ(Printed(copy), text);
}

} // namespace korvex::test
