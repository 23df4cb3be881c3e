/*
 * Checks how KXVersion compares, prints and turns into JSON, and which version the library reports
 * about itself. Three signed numbers decide the order, while the assembly date is only carried
 * along for output and left out where it is empty. The expected library version is written out in
 * several tests, so a new version number has to be changed in all of them.
 */
#include <gtest/gtest.h>

#include <json/value.h>

#include "Formats/KXVersion.h"
#include "Formats/Version.h"

namespace {

TEST(KXVersion, ComparesMajorMinorAndBuildInThatOrder)
{
    struct Case {
        KXVersion left;
        KXVersion right;
        bool greater;
    };
    // An earlier number outweighs the later ones: 2.7.0 is above 2.6.9999. Rows that differ only
    // in the date are false both ways round, so such versions count as equal. Negative numbers
    // sort below zero.
    const Case cases[] = {
        {KXVersion(2, 6, 5855, ""), KXVersion(2, 6, 5854, ""), true},
        {KXVersion(2, 7, 0, ""), KXVersion(2, 6, 9999, ""), true},
        {KXVersion(3, 0, 0, ""), KXVersion(2, 99, 99, ""), true},
        {KXVersion(2, 6, 9999, ""), KXVersion(2, 7, 0, ""), false},
        {KXVersion(2, 6, 5855, "02.07.2026"), KXVersion(2, 6, 5855, "01.07.2026"), false},
        {KXVersion(2, 6, 5855, "01.07.2026"), KXVersion(2, 6, 5855, "02.07.2026"), false},
        {KXVersion(0, 0, -1, ""), KXVersion(), false},
        {KXVersion(), KXVersion(0, 0, -1, ""), true},
        {KXVersion(-1, 5, 5, ""), KXVersion(0, 0, 0, ""), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.left > c.right, c.greater) << c.left.ToString() << " > " << c.right.ToString();
}

TEST(KXVersion, PrintsNumbersAndTheDateWhenThereIsOne)
{
    EXPECT_EQ(KXVersion().ToString(), "0.0.0");
    // A null date is accepted and treated like an empty one.
    EXPECT_EQ(KXVersion(1, -2, 30, nullptr).ToString(), "1.-2.30");
    EXPECT_EQ(Version::GetVersion().ToString(), "2.6.5855 01.07.2026");
    EXPECT_EQ(Version::GetVersionStandalone().ToString(), "2.6.0 01.07.2026");
}

TEST(KXVersion, DateIsCutToFifteenCharacters)
{
    // The sixteenth character, "f", and those after it are dropped without an error.
    const KXVersion version(1, 2, 3, "0123456789abcdefghij");
    EXPECT_STREQ(version.assemblyDate, "0123456789abcde");
    EXPECT_EQ(version.ToString(), "1.2.3 0123456789abcde");
}

TEST(KXVersion, JsonHasTheDateOnlyWhenThereIsOne)
{
    Json::Value value(Json::objectValue);
    value["product_version"] = "kept";
    KXVersion(4, 5, 6, "").ToJson(value);
    // Three numbers and the member set beforehand: ToJson adds to an existing object and does not
    // clear it.
    EXPECT_EQ(value.size(), 4u);
    EXPECT_TRUE(value["major"].isInt());
    EXPECT_EQ(value["major"].asInt(), 4);
    EXPECT_EQ(value["minor"].asInt(), 5);
    EXPECT_EQ(value["build"].asInt(), 6);
    EXPECT_FALSE(value.isMember("assembly_date"));
    EXPECT_EQ(value["product_version"].asString(), "kept");

    // Starts as a JSON null, which becomes an object when the members are written.
    Json::Value dated;
    Version::GetVersion().ToJson(dated);
    EXPECT_EQ(dated["assembly_date"].asString(), "01.07.2026");
    EXPECT_EQ(dated["build"].asInt(), 5855);
}

TEST(Version, TextsOfTheLibrary)
{
    EXPECT_STREQ(Version::GetVersionW(), L"2.6.5855");
    EXPECT_STREQ(Version::GetRevision(), "033f1731682591e7c8620c1500249161da731496");
    EXPECT_STREQ(Version::GetRevisionW(), L"033f1731682591e7c8620c1500249161da731496");
    const KXVersion version = Version::GetVersion();
    EXPECT_EQ(version.major, 2);
    EXPECT_EQ(version.minor, 6);
    EXPECT_EQ(version.build, 5855);
}

} // namespace
