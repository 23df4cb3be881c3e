/*
 * Checks the string ids with a fixed capacity: how much text they take, which texts count as the
 * null id, and how they convert to and from integers and JSON. Ids are filled through
 * constructors, assignment and `Set`, then read back as C strings, as a bool or as an int. The
 * capacity check is a template, so the short and the long id type go through the same steps.
 */
#include <gtest/gtest.h>

#include <json/value.h>

#include <cstring>
#include <string>

#include "Formats/TLongStringId.h"
#include "Formats/TStringId.h"
#include "Diagnostics/exceptions.h"

namespace {

// `fits` is the longest length accepted. One character more has to throw by way of `Set`, the
// constructor and assignment alike; for 39 that is a text of 40 characters.
template <typename Id>
void ExpectCapacity(size_t fits)
{
    const std::string longest(fits, 'a');
    Id id(longest);
    EXPECT_STREQ(longest.c_str(), id);

    try {
        id.Set(longest + "b");
        ADD_FAILURE() << "no exception for " << fits + 1 << " characters";
    } catch (const KXException& error) {
        EXPECT_STREQ("Too long string ID", error.what());
        EXPECT_EQ(0, error.GetErrorCode());
    }
    EXPECT_STREQ(longest.c_str(), id) << "a failed Set keeps the id";
    EXPECT_THROW(Id(longest + "b"), KXException);
    EXPECT_THROW(id = (longest + "b").c_str(), KXException);
}

TEST(TStringId, HoldsUpToOneCharacterLessThanItsRoom)
{
    ExpectCapacity<TStringId>(39);
    ExpectCapacity<TLongStringId>(79);
}

TEST(TStringId, NullIdTextsAreTheEmptyId)
{
    // These texts hold nothing but zeros, dashes and braces, or nothing at all.
    for (const char* text : {"{00000000-0000-0000-0000-000000000000}", "0", "00", "", "-", "{}"}) {
        SCOPED_TRACE(text);
        // Starting from a non-empty id shows that assigning a null text clears the old content.
        TStringId id("previous");
        id = text;
        EXPECT_FALSE(static_cast<bool>(id));
        EXPECT_STREQ("", id);
        const Json::Value json = id;
        EXPECT_TRUE(json.isString());
        EXPECT_EQ("", json.asString());
        TLongStringId longId{std::string(text)};
        EXPECT_FALSE(static_cast<bool>(longId));
    }
}

TEST(TStringId, OtherTextsAreStoredUnchanged)
{
    // One other character is enough to make a text a real id: the final 1 in the first, the x in
    // the last. Zeros and dashes around it are then kept.
    for (const char* text : {"{00000000-0000-0000-0000-000000000001}", "10", "a", "0-0x"}) {
        SCOPED_TRACE(text);
        TStringId id{std::string(text)};
        EXPECT_TRUE(static_cast<bool>(id));
        EXPECT_STREQ(text, id);
        EXPECT_EQ(text, static_cast<Json::Value>(id).asString());
    }
    TStringId copy = TStringId(std::string("abc"));
    TStringId assigned;
    assigned = copy;
    EXPECT_STREQ("abc", assigned);
}

TEST(TStringId, NumbersInAndOut)
{
    EXPECT_FALSE(static_cast<bool>(TStringId(0)));
    EXPECT_STREQ("-12", TStringId(-12));
    // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
    // would give a wider type.
    EXPECT_STREQ("-2147483648", TStringId(-2147483647 - 1));
    EXPECT_STREQ("77", TLongStringId(77));
    TStringId id;
    id = 5;
    EXPECT_STREQ("5", id);
    id = 0;
    EXPECT_STREQ("", id);

    // Conversion to int takes the leading number and stops at the first other character. Text
    // without one gives 0, the same result as the empty id.
    EXPECT_EQ(123, static_cast<int>(TStringId(std::string("123abc"))));
    EXPECT_EQ(0, static_cast<int>(TStringId(std::string("abc"))));
    EXPECT_EQ(-12, static_cast<int>(TStringId(-12)));
    EXPECT_EQ(0, static_cast<int>(TStringId()));
}

} // namespace
