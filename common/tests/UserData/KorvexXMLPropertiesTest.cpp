/*
 * Exercises the single-valued and the multi-valued properties of a user-data document through
 * KorvexXMLProperties, and the same single-valued access over a bare TinyXML element. The view
 * works on the document's own elements, so a value written through it shows in Printed(data) with
 * no separate save step. Expected strings spell out the whole printed document, which makes the
 * order of elements and leftover empty holders part of what is checked. Refused names must leave
 * the printed text exactly as it was.
 */
#include <gtest/gtest.h>

#include <string>

#include <tinyxml.h>

#include "Diagnostics/exceptions.h"
#include "UserData/KorvexUserData.h"
#include "UserData/KorvexXMLProperties.h"
#include "support/UserDataText.h"

namespace {

using korvex::test::ExpectReadsBack;
using korvex::test::Printed;

TEST(KorvexXMLUniqueProperties, SetReportsChangesAndReadsGiveDefaults)
{
    KorvexUserData data;
    KorvexXMLProperties properties = data.GetProperties();
    EXPECT_TRUE(properties.IsEmpty());
    // The result tells whether the document changed: the first 5 creates the element, the second
    // finds the same text, and 6 replaces it. The type used for writing is not kept, so the int,
    // long long and string reads below all see 6.
    EXPECT_TRUE(properties.SetUniquePropertyValue("A", 5));
    EXPECT_FALSE(properties.SetUniquePropertyValue("A", 5));
    EXPECT_TRUE(properties.SetUniquePropertyValue("A", 6LL));
    EXPECT_EQ(properties.GetUniquePropertyValue("A", 7), 6);
    EXPECT_EQ(properties.GetUniquePropertyValue("B", 7), 7);
    EXPECT_EQ(properties.GetUniquePropertyValue("A", 7LL), 6LL);
    EXPECT_EQ(properties.GetUniquePropertyValue("A", std::string("d")), "6");
    EXPECT_EQ(properties.GetUniquePropertyValue("B", std::wstring(L"d")), L"d");

    EXPECT_TRUE(properties.SetUniquePropertyValue("R", 0.1));
    EXPECT_EQ(properties.GetUniquePropertyValue("R", 9.0), 0.1);
    // A comma counts as the decimal sign on reading, so this gives 2.5, while the stored text
    // keeps its comma in the printed document.
    EXPECT_TRUE(properties.SetUniquePropertyValue("Comma", std::string("2,5")));
    EXPECT_EQ(properties.GetUniquePropertyValue("Comma", 9.0), 2.5);
    EXPECT_TRUE(properties.SetUniquePropertyValue("Word", std::wstring(L"Žluť")));
    EXPECT_EQ(properties.GetUniquePropertyValue("Word", 3), 3) << "no number in the text";
    EXPECT_EQ(properties.GetUniquePropertyValue("Word", std::string()), "Žluť");
    // Storing an empty text still creates the element, hence true and then false. The string read
    // then gives "" and not the default, which is meant for absent properties.
    EXPECT_TRUE(properties.SetUniquePropertyValue("Empty", std::string()));
    EXPECT_FALSE(properties.SetUniquePropertyValue("Empty", std::string()));
    EXPECT_EQ(properties.GetUniquePropertyValue("Empty", std::string("d")), "") << "present, without text";

    // Both variables start with values that no check expects, so the checks prove that the call
    // overwrites them even when the property is absent.
    int number = -1;
    std::wstring text = L"x";
    EXPECT_TRUE(properties.HasUniquePropertyValue("A", &number));
    EXPECT_EQ(number, 6);
    EXPECT_FALSE(properties.HasUniquePropertyValue("Missing", &number));
    EXPECT_EQ(number, 0) << "an absent property reads as 0";
    EXPECT_FALSE(properties.HasUniquePropertyValue("Missing", &text));
    EXPECT_EQ(text, L"");
    // The cast selects the double overload, as a bare nullptr would fit several pointer types. A
    // null pointer asks for presence alone.
    EXPECT_TRUE(properties.HasUniquePropertyValue("A", static_cast<double*>(nullptr)));

    EXPECT_TRUE(properties.SetUniquePropertyAttribute("A", "unit", "mm"));
    EXPECT_TRUE(properties.ClearUniqueProperty("R"));
    EXPECT_FALSE(properties.ClearUniqueProperty("R"));
    EXPECT_EQ(Printed(data), "<KorvexUserData version=\"1.0\"><Properties><Unique><A unit=\"mm\">6</A>"
                             "<Comma>2,5</Comma><Word>Žluť</Word><Empty /></Unique></Properties><CustomProperties />"
                             "</KorvexUserData>");
    ExpectReadsBack(data);
}

TEST(KorvexXMLProperties, MultiValuedProperties)
{
    KorvexUserData data;
    KorvexXMLProperties properties = data.GetProperties();
    EXPECT_EQ(properties.GetFirstNonUniqueProperty(), nullptr);
    properties.AddPropertyValue("L", 1);
    properties.AddPropertyValue("L", 2);
    properties.AddPropertyValue("M", std::wstring(L"m"));
    // 30000000000 exceeds the int maximum of 2147483647, so it is read back with the long read.
    // The "M" added in between does not shift the index: positions count among values of the same
    // name.
    properties.AddPropertyValue("L", 30000000000LL);
    EXPECT_EQ(properties.GetPropertiesCount("L"), 3);
    EXPECT_EQ(properties.GetPropertyIntValue("L", 1), 2);
    // An index outside 0 to count - 1 reads as 0 or as an empty text; it does not throw.
    EXPECT_EQ(properties.GetPropertyIntValue("L", 3), 0);
    EXPECT_EQ(properties.GetPropertyIntValue("L", -1), 0);
    EXPECT_EQ(properties.GetPropertyLongValue("L", 2), 30000000000LL);
    EXPECT_EQ(properties.GetPropertyStringValue("M", 0), L"m");
    EXPECT_EQ(properties.GetPropertyStringValue("M", 1), L"");
    EXPECT_STREQ(properties.GetFirstNonUniqueProperty()->Value(), "L");
    EXPECT_FALSE(properties.IsEmpty());

    // Later values move up: 1, 2, 30000000000 becomes 2, 30000000000, so index 0 now reads 2.
    // Removing at -1 or 9 does nothing.
    properties.RemovePropertyValue("L", 0);
    EXPECT_EQ(properties.GetPropertyIntValue("L", 0), 2);
    properties.RemovePropertyValue("L", -1);
    properties.RemovePropertyValue("L", 9);
    EXPECT_EQ(properties.GetPropertiesCount("L"), 2);
    properties.ClearProperty("L");
    EXPECT_EQ(properties.GetPropertiesCount("L"), 0);
    EXPECT_EQ(properties.GetPropertiesCount("M"), 1);

    properties.Clear();
    EXPECT_TRUE(properties.IsEmpty());
    EXPECT_EQ(properties.GetPropertiesCount("M"), 0);
    // The view stays usable after Clear: this write makes a new Unique holder, and no empty
    // Multiple holder remains.
    properties.SetUniquePropertyValue("After", 1);
    EXPECT_EQ(Printed(data), "<KorvexUserData version=\"1.0\"><Properties><Unique><After>1</After></Unique>"
                             "</Properties><CustomProperties /></KorvexUserData>");
}

TEST(KorvexXMLProperties, ConstructionLooksUpTheHoldersWithoutCreatingThem)
{
    KorvexUserData data;
    ASSERT_EQ(data.ReadFromMemory("<KorvexUserData><Properties><Multiple><L>1</L></Multiple></Properties>"
                                  "</KorvexUserData>"),
        0);
    // Taken before the view exists, so the later comparison would show a holder created by
    // construction or by a read.
    const std::string before = Printed(data);
    KorvexXMLProperties properties = data.GetProperties();
    // "L" exists only among the multi-valued properties, so the unique read falls back to 5.
    EXPECT_EQ(properties.GetUniquePropertyValue("L", 5), 5);
    EXPECT_EQ(properties.GetPropertyIntValue("L", 0), 1);
    EXPECT_EQ(properties.GetFirstUniqueProperty(), nullptr);
    EXPECT_EQ(Printed(data), before);
    // The first write creates the missing Unique holder and puts it after the existing Multiple.
    properties.SetUniquePropertyValue("U", 1);
    EXPECT_EQ(Printed(data), "<KorvexUserData version=\"1.0\"><Properties><Multiple><L>1</L></Multiple>"
                             "<Unique><U>1</U></Unique></Properties><CustomProperties /></KorvexUserData>");
}

TEST(KorvexXMLUniqueProperties, AViewOverAnElementUsesItsChildren)
{
    TiXmlElement block("Block");
    KorvexXMLUniqueProperties view(block);
    EXPECT_TRUE(view.IsEmpty());
    view.SetUniquePropertyValue("A", std::string("a"));
    // A copied view refers to the same element; the address check below shows that nothing of the
    // XML is duplicated.
    KorvexXMLUniqueProperties copy = view;
    EXPECT_EQ(copy.GetUniquePropertyValue("A", std::string()), "a");
    EXPECT_EQ(&copy.GetRootNode(), &block);
    EXPECT_STREQ(block.FirstChildElement()->Value(), "A");
    view.Clear();
    EXPECT_EQ(block.FirstChild(), nullptr);

    // A TinyXML document is a node but not an element, so it cannot serve as the root.
    TiXmlDocument document;
    EXPECT_THROW(KorvexXMLUniqueProperties(document).GetRootNode(), KXError);
}

TEST(KorvexXMLUniqueProperties, NamesThatCannotBeReadBackAreRefused)
{
    KorvexUserData data;
    KorvexXMLProperties properties = data.GetProperties();
    properties.SetUniquePropertyValue("Kept", 1);
    const std::string before = Printed(data);
    // The cast gives the list one element type; a bare nullptr beside string literals would not
    // deduce. "9" and ":a" fail on their first character, since "x9" and "a:b" are accepted below.
    for (const char* name : {static_cast<const char*>(nullptr), "", "a b", "9", ":a", "a>b", "a/b", "a=b"}) {
        EXPECT_THROW(properties.SetUniquePropertyValue(name, 1), KXException) << (name ? name : "null");
        EXPECT_THROW(properties.AddPropertyValue(name, 1), KXException) << (name ? name : "null");
    }
    EXPECT_THROW(properties.SetUniquePropertyAttribute("Kept", "bad name", "v"), KXException);
    EXPECT_THROW(properties.SetUniquePropertyAttribute("Kept", "", "v"), KXException);
    EXPECT_EQ(Printed(data), before);
    for (const char* name : {"_", "a-b", "a.b", "a:b", "Ünï", "x9"})
        EXPECT_TRUE(properties.SetUniquePropertyValue(name, 1)) << name;
    ExpectReadsBack(data);
}

} // namespace
