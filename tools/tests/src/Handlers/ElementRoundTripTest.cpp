// What the element routes read, posted back unchanged, leaves the model as it was:
// windows at each of their fix points, walls, and objects with library-part
// parameters (arrays included). A POST is one undo step that brings the model
// back, also after a failure in the middle of a batch.
#include <gmock/gmock.h>

#include <json/writer.h>

#include "Api/ElementWriteTypes.h"
#include "Api/ErrorCodes.h"
#include "src/Handlers/ElementWriteFixture.h"

using namespace korvex::test;
using testing::Contains;
using testing::ElementsAre;

namespace {

class ElementRoundTrip : public ElementWriteTest {
protected:
    void SetUp() override
    {
        ElementWriteTest::SetUp();
        Plant();
    }

    // Reads the element with its placement and solid operations and posts the
    // answer back to it; the model dump must not change.
    void ExpectUnchanged(const std::string& kind, const API_Guid& guid)
    {
        const std::string before = Dump();
        const Json::Value read = GetElement(kind, guid, "placement=1&solid_operations=1");
        const HttpResponse response = Post("element/" + kind + "/" + GuidString(guid), Json::FastWriter().write(read));
        EXPECT_EQ(response.status, 200) << response.body;
        EXPECT_EQ(Dump(), before) << kind;
    }
};

TEST_F(ElementRoundTrip, AWindowKeepsEachFixPoint)
{
    for (const UInt16 code : {Host::FixPointBegin, Host::FixPointCenter, Host::FixPointEnd}) {
        SCOPED_TRACE(code);
        Element(planted.window).record.opening.fixPoint = code;
        ExpectUnchanged("window", planted.window);
    }
    EXPECT_THAT(ParameterCalls(), Contains("CHGP Sash 1 1"));
}

TEST_F(ElementRoundTrip, AWallStaysAsItWas)
{
    ExpectUnchanged("wall", planted.wall);
}

TEST_F(ElementRoundTrip, AnObjectKeepsItsParametersAndArrays)
{
    ExpectUnchanged("object", planted.object);
    // Every value went through the part's list, row by row for the arrays.
    EXPECT_THAT(ParameterCalls(), testing::IsSupersetOf({"CHGP Widths 1 1", "CHGP Widths 1 2", "CHGP Widths 2 1",
                                      "CHGP Widths 2 2", "CHGP Names 1 3", "CHGP Label 1 1"}));
    EXPECT_EQ(ParameterCalls().back(), "CPAR");
}

TEST_F(ElementRoundTrip, ChangedParametersReachTheElement)
{
    const HttpResponse response = Post("element/object/" + GuidString(planted.object),
        R"({"header": {}, "attributes": {"par": {"A": 7, "Names": [["p", "q", "r"]], "Widths": [[5, 6], [7, 8]]}}})");
    ASSERT_EQ(response.status, 200) << response.body;
    const HostProject::ProjectElement& object = Element(planted.object);
    EXPECT_EQ(object.parameters[0].value, 7.0);
    EXPECT_THAT(object.arrayValues, ElementsAre(5, 6, 7, 8));
    EXPECT_EQ(object.arrayTexts, std::u16string(u"p\0q\0r\0", 6));
}

TEST_F(ElementRoundTrip, APostIsOneUndoStepThatRestoresTheModel)
{
    const std::string before = Dump();
    ASSERT_EQ(Post("element/wall/" + GuidString(planted.wall),
                  R"({"header": {}, "attributes": {"contour_pen": "7"}, "placement": {"height": 4}})")
                  .status,
        200);
    EXPECT_NE(Dump(), before);
    EXPECT_EQ(Host().Undo().StepNames().back(), "Modify elements");
    ASSERT_TRUE(Host().Undo().Undo(Project()));
    EXPECT_EQ(Dump(), before);
}

TEST_F(ElementRoundTrip, AFailureInTheMiddleOfABatchIsUndoneWithTheRest)
{
    const std::string before = Dump();
    const std::string batch = R"({"elements": [{"header": {"id": ")" + GuidString(planted.wall) +
                              R"("}, "attributes": {"contour_pen": "7"}}, {"header": {"id": ")" +
                              GuidString(planted.left) + R"("}, "attributes": {"contour_pen": "70000"}}]})";
    const HttpResponse response = Post("element/wall", batch);
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(Element(planted.wall).record.wall.contourPen, 7) << "what was written before the failure stays";
    EXPECT_EQ(Host().Undo().StepNames().back(), "Modify elements");
    ASSERT_TRUE(Host().Undo().Undo(Project()));
    EXPECT_EQ(Dump(), before);
}

} // namespace
