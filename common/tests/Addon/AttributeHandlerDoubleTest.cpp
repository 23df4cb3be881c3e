// The fixture-fed attribute handler that the IFC decoration tests read the host's
// attributes through: it must answer as a host would, and record what it was asked.
#include <gtest/gtest.h>

#include "UserData/KorvexUserData.h"
#include "support/AttributeHandlerDouble.h"
#include "support/GoldenJson.h"
#include "support/UserDataText.h"

namespace korvex::test {
namespace {

// Feeds a handler double from a JSON fixture and checks it the way calling code uses it: a return
// code of 0 means success, and the data comes back through an output argument. Attributes are
// found by kind and id together, and calls are recorded for CallsOf to return by operation. Each
// test gets its own handler, so failure marks, written user data and created attributes do not
// reach the next test.
class AttributeHandlerDoubleTest : public ::testing::Test {
protected:
    AttributeHandlerDouble handler{AttributeHandlerDouble::Fixture("Ifc/attributes.json")};
};

TEST_F(AttributeHandlerDoubleTest, ListsTheKindInFixtureOrderWithoutUserData)
{
    Json::Value out;
    ASSERT_EQ(handler.GetAttributes(EAttributeBuildingMaterial, AttributeHandlerBase::FlagArray, out), 0);
    ASSERT_EQ(out["attributes"].size(), 2u);
    EXPECT_EQ(out["attributes"][0]["name"], "Brick");
    EXPECT_EQ(out["attributes"][1]["name"], "Concrete \"C30\"; cast");
    // Brick does have stored user data, but these flags did not ask for it.
    EXPECT_FALSE(out["attributes"][0].isMember("user_data"));

    // A kind the fixture does not hold is no error: the call succeeds, and its empty list replaces
    // the two entries left in out.
    ASSERT_EQ(handler.GetAttributes(EAttributeFill, 0, out), 0);
    EXPECT_EQ(out["attributes"].size(), 0u);
    const std::vector<AttributeCall> calls = handler.CallsOf("list");
    ASSERT_EQ(calls.size(), 2u);
    // Calls are kept in the order they were made, each with its own kind and flags.
    EXPECT_EQ(calls[0].flags, AttributeHandlerBase::FlagArray);
    EXPECT_EQ(calls[1].type, EAttributeFill);
}

TEST_F(AttributeHandlerDoubleTest, ReadsOneAttributeAndFailsForUnknownOrMarkedIds)
{
    Json::Value out;
    EXPECT_EQ(handler.GetAttribute(EAttributeSurfaceMaterial, "12", 0, out), 0);
    EXPECT_EQ(out["name"], "Paint");
    // The same id under another kind is another attribute.
    EXPECT_EQ(handler.GetAttribute(EAttributeBuildingMaterial, "12", 0, out), AttributeHandlerDouble::kNotFoundCode);
    // The mark outranks the stored entry: the id that was just readable now fails, for the
    // attribute and for its user data alike, with a code other than the one for unknown ids.
    handler.Fail(EAttributeSurfaceMaterial, "12");
    EXPECT_EQ(handler.GetAttribute(EAttributeSurfaceMaterial, "12", 0, out), AttributeHandlerDouble::kFailureCode);
    KorvexUserData userData;
    EXPECT_EQ(handler.GetAttributeUserData(EAttributeSurfaceMaterial, "12", userData),
        AttributeHandlerDouble::kFailureCode);
    // Failed reads are recorded too, while the user data request is not counted as a get.
    EXPECT_EQ(handler.CallsOf("get").size(), 3u);
}

TEST_F(AttributeHandlerDoubleTest, AnswersTheStoredUserDataAndKeepsWhatIsWritten)
{
    KorvexUserData userData;
    ASSERT_EQ(handler.GetAttributeUserData(EAttributeBuildingMaterial, "3", userData), 0);
    EXPECT_EQ(Printed(userData),
        "<KorvexUserData version=\"1.0\"><Properties><Unique><Supplier>Kiln &amp; Co</Supplier></Unique>"
        "</Properties><CustomProperties /></KorvexUserData>");

    KorvexUserData empty;
    // An attribute without stored user data answers success and a default object.
    ASSERT_EQ(handler.GetAttributeUserData(EAttributeBuildingMaterial, "7", empty), 0);
    EXPECT_TRUE(empty.IsDefault());

    ASSERT_EQ(handler.SetAttributeUserData(EAttributeBuildingMaterial, "7", userData), 0);
    // Read back into a new object, so the comparison cannot pass on data that was there before.
    KorvexUserData written;
    ASSERT_EQ(handler.GetAttributeUserData(EAttributeBuildingMaterial, "7", written), 0);
    EXPECT_EQ(Printed(written), Printed(userData));
}

TEST_F(AttributeHandlerDoubleTest, DeclaresTheFixtureKindsAndCreatesWithNewIds)
{
    std::set<TAttributeType> types;
    handler.GetSupportedTypes(types);
    EXPECT_EQ(types, (std::set<TAttributeType>{EAttributeSurfaceMaterial, EAttributeBuildingMaterial}));

    std::string id;
    // The id goes in empty, which asks for a new attribute, and comes back filled with the new id.
    ASSERT_EQ(handler.HandleSetAttribute(EAttributeSurfaceMaterial, id, ParseJson(R"({"name": "Glass"})")), 0);
    EXPECT_EQ(id, "new-1");
    Json::Value out;
    ASSERT_EQ(handler.GetAttributes(EAttributeSurfaceMaterial, 0, out), 0);
    // The fixture has one surface material; the created one is listed after it.
    ASSERT_EQ(out["attributes"].size(), 2u);
    EXPECT_EQ(out["attributes"][1]["id"], "new-1");
}

} // namespace
} // namespace korvex::test
