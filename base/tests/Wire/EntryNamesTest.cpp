// Entry names: the plain name, or the name with "_N"; at most 63 characters.
#include <gtest/gtest.h>

#include <string>

#include "Wire/EntryNames.h"

using namespace KorvexBase;

TEST(EntryNames, PlainAndIndexedNames)
{
    EXPECT_EQ(EntryName({"guid"}), "guid");
    EXPECT_EQ(EntryName({"x", 0}), "x_0") << "index 0 names another entry than the plain name";
    EXPECT_EQ(EntryName({"point", 12}), "point_12");
    EXPECT_EQ(EntryName({"x", -1}), "x") << "a negative index means none";
    EXPECT_EQ(EntryName({nullptr}), "");
}

TEST(EntryNames, LongNamesAreCutTo63Characters)
{
    const std::string longName(100, 'n');
    EXPECT_EQ(EntryName({longName.c_str()}), std::string(63, 'n'));
    const std::string name60(60, 'a');
    // The limit covers the suffix too: 60 characters leave room for three more, so "_12345" is cut
    // to "_12" and the index in the name is no longer the one asked for.
    EXPECT_EQ(EntryName({name60.c_str(), 12345}), name60 + "_12");
}
