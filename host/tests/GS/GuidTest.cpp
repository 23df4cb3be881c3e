/*
 * Checks parsing, printing and generation of GUIDs, including that a failed parse leaves the GUID
 * null.
 */
#include <gtest/gtest.h>

#include "GS/Guid.h"

TEST(Guid, TextFormRoundTripsAndAcceptsBracesAndLowerCase)
{
    GS::Guid guid;
    ASSERT_TRUE(guid.ConvertFromString("{6f0e6a31-0d83-4c51-9e3b-1a0c5e6a0001}"));
    EXPECT_EQ(guid.ToString(), "6F0E6A31-0D83-4C51-9E3B-1A0C5E6A0001");
    EXPECT_EQ(guid.ToAPIGuid().time_low, 0x6F0E6A31u);
    // The fourth group, 9E3B, begins clock_and_node, so its first byte is 0x9E.
    EXPECT_EQ(guid.ToAPIGuid().clock_and_node[0], 0x9E);
    GS::Guid again;
    ASSERT_TRUE(again.ConvertFromString(guid.ToUniString()));
    EXPECT_EQ(again, guid);
}

TEST(Guid, TextsThatAreNoGuidsChangeNothing)
{
    // Among the faults are a digit too few, a digit too many, a plus for a hyphen, the non-hex G
    // and an unclosed brace.
    const char* rows[] = {"", "6F0E6A31-0D83-4C51-9E3B-1A0C5E6A000", "6F0E6A31-0D83-4C51-9E3B-1A0C5E6A00001",
        "6F0E6A31+0D83-4C51-9E3B-1A0C5E6A0001", "6F0E6A31-0D83-4C51-9E3B-1A0C5E6A000G", "{6F0E6A31-0D83-4C51-9E3B-1A0C5E6A0001"};
    for (const char* text : rows) {
        GS::Guid guid;
        EXPECT_FALSE(guid.ConvertFromString(text)) << text;
        EXPECT_TRUE(guid.IsNull()) << text;
    }
}

TEST(Guid, NewGuidsAreRandomVersionFour)
{
    const GS::Guid first = GS::Guid::Generate();
    const GS::Guid second = GS::Guid::Generate();
    EXPECT_NE(first, second);
    // Position 14 starts the third group and holds the version; position 19 starts the fourth,
    // where the variant bits 10 allow 8, 9, A or B.
    EXPECT_EQ(first.ToString()[14], '4');
    EXPECT_NE(std::string("89AB").find(first.ToString()[19]), std::string::npos);
}
