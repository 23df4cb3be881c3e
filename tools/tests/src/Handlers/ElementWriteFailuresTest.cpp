// How writing an element fails: elements on locked and hidden layers, parameters
// the library part does not have (and the list that must be closed after), a
// window library part that is not found, index texts outside the host's range,
// and solid links that fail or exist already.
#include <gmock/gmock.h>

#include "Api/ErrorCodes.h"
#include "src/Handlers/ElementWriteFixture.h"

using namespace korvex::test;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

namespace {

// Expected for walls, objects and zones when user data is refused; a window reports the same code
// with another text.
constexpr const char* NotEditable = "Element is not editable. Most likely due to locked or hidden layer.";

// The body of a new wall with all the geometry a new wall needs: the header's
// members and further members of the body as given.
std::string NewWall(const std::string& headerMembers, const std::string& moreMembers)
{
    // The further members follow the closed placement, so a text that is not empty has to bring
    // its own leading comma, as in , "attributes": {...}. The header's members are placed between
    // the braces and need none.
    return R"({"header": {)" + headerMembers +
        R"(}, "placement": {"ref_line": {"beg": {"x": 0, "y": 0}, "end": {"x": 2, "y": 0}}, "height": 2,
        "thickness": 0.2})" + moreMembers + "}";
}

// A new wall from the origin to (x, 0), 0.2 thick, of the height (both JSON
// numbers), with further members of its placement.
std::string NewWallFromTo(const std::string& x, const std::string& height, const std::string& placementMembers = "")
{
    // The numbers are passed as text so that values such as 5e-324 or 1e308 reach the add-on's
    // parser exactly as written. Here the further members land inside the placement, again with a
    // leading comma.
    return R"({"header": {}, "placement": {"ref_line": {"beg": {"x": 0, "y": 0}, "end": {"x": )" + x +
           R"(, "y": 0}}, "height": )" + height + R"(, "thickness": 0.2)" + placementMembers + "}}";
}

class ElementWriteFailures : public ElementWriteTest {
protected:
    void SetUp() override
    {
        ElementWriteTest::SetUp();
        Plant();
    }

    // Posts and expects a failure with the code and a text holding `message`.
    Json::Value ExpectFailure(const std::string& path, const std::string& body, GSErrCode code, const std::string& message)
    {
        // The checks do not stop the test, so a loop over many bodies reports every one that
        // differs, and the answer is returned for further checks.
        const HttpResponse response = Post(path, body);
        EXPECT_EQ(response.status, 500) << path << " " << body;
        const Json::Value answer = BodyOf(response);
        EXPECT_EQ(answer["error"].asInt(), code) << path << " " << body;
        EXPECT_THAT(answer["exception"].asString(), HasSubstr(message)) << path << " " << body;
        return answer;
    }
};

TEST_F(ElementWriteFailures, AHostFailureNamesTheStepThatFailed)
{
    // projectWide tells where the failure is planted: a new element has no record yet that could
    // hold it, so those calls are made to fail in the environment, while a change fails on the
    // wall itself.
    struct Case {
        const char* call;
        bool projectWide;
        const char* path;
        const char* message;
    };
    // The first two calls belong to changing a wall, the last two to making one. Each pair covers
    // a read before the write and the write itself, with a message for each step.
    const Case cases[] = {
        {"ACAPI_Element_GetMemo", false, "element/wall/", "Failed to get element memo data"},
        {"ACAPI_Element_ChangeExt", false, "element/wall/", "Failed to modify / create element"},
        {"ACAPI_Element_GetDefaultsExt", true, "element/wall", "Failed to get element default data"},
        {"ACAPI_Element_CreateExt", true, "element/wall", "Failed to modify / create element"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        std::string path = c.path;
        if (c.projectWide) {
            Project().Environment().failingCalls = {c.call};
        } else {
            Element(planted.wall).failingCalls = {{c.call, APIERR_GENERAL}};
            path += GuidString(planted.wall);
        }
        const std::string before = Dump();
        // The same body serves both ways: with the GUID in the path it changes the planted wall,
        // without it a new wall is asked for.
        ExpectFailure(path, NewWall(R"("layer": 1)", ""), APIERR_GENERAL, c.message);
        EXPECT_EQ(Dump(), before);
        // Both places are emptied whichever was used; a failure left behind would hit the next
        // case before its own call is reached.
        Project().Environment().failingCalls.clear();
        Element(planted.wall).failingCalls.clear();
    }
}

TEST_F(ElementWriteFailures, ANewElementWithoutWhatItsKindNeedsIsRefusedBeforeAnythingIsDone)
{
    const std::string line = R"("ref_line": {"beg": {"x": 0, "y": 0}, "end": {"x": 2, "y": 0}})";
    // Walls lacking a line, a line with length, a thickness or a height, objects without a library
    // part, a window without a parent, a zone. The last body also deletes a wall and holds a
    // complete new wall before the incomplete one: neither may happen, so the whole batch has to
    // be judged first.
    const std::pair<const char*, std::string> refused[] = {
        {"element/wall", R"({"header": {}})"},
        {"element/wall", R"({"header": {}, "placement": {"ref_line": {"beg": {"x": 1, "y": 1}, "end": {"x": 1, "y": 1}},
            "height": 2, "thickness": 0.2}})"},
        {"element/wall", R"({"header": {}, "placement": {)" + line + R"(, "height": 2}})"},
        {"element/wall", R"({"header": {}, "placement": {)" + line + R"(, "thickness": 0.2}})"},
        {"element/wall", R"({"header": {"id": "00000000-0000-0000-0000-000000000000"}, "attributes": {}})"},
        {"element/object", R"({"header": {}, "placement": {"position": {"x": 1, "y": 2, "z": 0}}})"},
        {"element/object", R"({"header": {}, "attributes": {"pen": "2"}})"},
        {"element/window", R"({"header": {}, "attributes": {"object": "{1A000000-0000-0000-0000-00000000001A}"}})"},
        {"element/zone", R"({"header": {"layer": 1}})"},
        {"element/wall", R"({"delete_elements": [")" + GuidString(planted.left) + R"("], "elements": [)" +
                             NewWall("", "") + R"(, {"header": {}}]})"},
    };
    const std::string before = Dump();
    for (const auto& [path, body] : refused) {
        SCOPED_TRACE(path + std::string(" ") + body);
        const HttpResponse response = Post(path, body);
        EXPECT_EQ(response.status, 400) << response.body;
        EXPECT_THAT(BodyOf(response)["message"].asString(), HasSubstr("new")) << response.body;
        EXPECT_EQ(Dump(), before);
    }
    // Fetching the defaults for a new element is logged among these calls too, so an empty log
    // means that the refusal came even before that.
    EXPECT_TRUE(WriteCalls().empty());
    EXPECT_TRUE(Host().Undo().StepNames().empty()) << "a refused POST starts no undo step";

    // A kind that is not written makes nothing, as it always did.
    const HttpResponse slab = Post("element/slab", R"({"header": {}})");
    // The very body that the wall route refuses with 400 passes here.
    EXPECT_EQ(slab.status, 200);
    EXPECT_TRUE(slab.body.empty());
    EXPECT_EQ(Dump(), before);
}

TEST_F(ElementWriteFailures, GeometryOutsideTheHostsRangeIsRefusedBeforeAnythingIsDone)
{
    // The bare routes below make new elements and those with a GUID change planted ones, as the
    // range holds for both. A change is judged with what the element already has: moving just the
    // end of a line is measured from the stored beginning.
    const std::string wall = "element/wall/" + GuidString(planted.wall);
    const std::string window = "element/window/" + GuidString(planted.window);
    const std::string object = "element/object/" + GuidString(planted.object);
    const std::string parent = R"("parent": ")" + GuidString(planted.wall) + R"(")";
    // The route, the body and the member the refusal names.
    const std::tuple<std::string, std::string, const char*> refused[] = {
        {"element/wall", NewWallFromTo("1e308", "2"), "ref_line.end.x"},
        {"element/wall", NewWallFromTo("1e-300", "2"), "length of placement.ref_line"},
        {"element/wall", NewWallFromTo("2", "5e-324"), "placement.height"},
        {"element/wall", R"({"header": {}, "placement": {"ref_line": {"beg": {"x": 0, "y": 0}, "end": {"x": 2, "y": 0}},
            "height": 2, "thickness": 1e308}})", "placement.thickness"},
        {"element/wall", NewWallFromTo("2", "2", R"(, "offset": -1e9, "slant_alpha": 4)"), "placement.offset"},
        {"element/wall", NewWallFromTo("2", "2", R"(, "slant_alpha": 4)"), "placement.slant_alpha"},
        {wall, R"({"header": {}, "placement": {"height": 5e-324}})", "placement.height"},
        {wall, R"({"header": {}, "placement": {"thickness": 0.2, "thicknes_end": 1e-9}})", "placement.thicknes_end"},
        // The wall begins at the origin: the moved end leaves a line of 1e-300.
        {wall, R"({"header": {}, "placement": {"ref_line": {"end": {"x": 1e-300, "y": 0}}}})",
            "length of placement.ref_line"},
        {wall, R"({"header": {}, "placement": {"bottom_offset": 1e308}})", "placement.bottom_offset"},
        {"element/window", R"({"header": {}, "attributes": {)" + parent + R"(, "width": 1e308, "height": 1}})",
            "attributes.width"},
        {"element/window", R"({"header": {}, "attributes": {)" + parent + R"(}, "placement": {"lower": 1e300}})",
            "placement.lower"},
        {window, R"({"header": {}, "attributes": {"height": 5e-324}})", "attributes.height"},
        {window, R"({"header": {}, "placement": {"location": -1e308}})", "placement.location"},
        {"element/object", R"({"header": {}, "attributes": {"document_name": "Chair"},
            "placement": {"position": {"x": 1e308, "y": 0, "z": 0}}})", "placement.position.x"},
        {"element/object", R"({"header": {}, "attributes": {"document_name": "Chair"}, "placement": {"x_ratio": 1e-300}})",
            "placement.x_ratio"},
        {object, R"({"header": {}, "placement": {"angle": 1e308}})", "placement.angle"},
        {object, R"({"header": {}, "placement": {"position": {"z": -1e308}}})", "placement.position.z"},
        {object, R"({"header": {}, "placement": {"offset": {"x": 0, "y": 1e10}}})", "placement.offset.y"},
        // In a batch: the good element before it is not written either.
        {"element/wall", R"({"elements": [)" + NewWall("", "") + R"(, {"header": {"id": ")" +
                             GuidString(planted.wall) + R"("}, "placement": {"height": 1e-300}}]})",
            "placement.height"},
        {"element/wall", R"({"delete_elements": [")" + GuidString(planted.left) + R"("], "elements": {")" +
                             GuidString(planted.right) + R"(": {"header": {}, "placement": {"top_offset": 2e7}}}})",
            "placement.top_offset"},
    };
    // Taken once for all cases: since no refusal may change the model, each later case starts from
    // the same state.
    const std::string before = Dump();
    for (const auto& [path, body, member] : refused) {
        SCOPED_TRACE(path + " " + body);
        const HttpResponse response = Post(path, body);
        EXPECT_EQ(response.status, 400) << response.body;
        // A refusal before the work starts has another shape than a host failure: status 400 with
        // "code" and "message", where a host failure gives 500 with "error" and "exception".
        const Json::Value answer = BodyOf(response);
        EXPECT_EQ(answer["code"], 16) << response.body;
        EXPECT_THAT(answer["message"].asString(), HasSubstr("outside the host's range"));
        EXPECT_THAT(answer["message"].asString(), HasSubstr(member));
        EXPECT_EQ(Dump(), before);
    }
    // This includes the batches, where a good wall precedes the bad one or a deletion is asked for
    // as well.
    EXPECT_TRUE(WriteCalls().empty());
    EXPECT_TRUE(Host().Undo().StepNames().empty()) << "a refused POST starts no undo step";
}

TEST_F(ElementWriteFailures, GeometryAtTheEdgesOfTheHostsRangeIsWritten)
{
    // UTM metres, a hundredth of a millimetre, a turn; a zone's placement is not
    // written, so it is not judged either.
    const std::pair<std::string, std::string> accepted[] = {
        {"element/wall", R"({"header": {}, "placement": {"ref_line": {"beg": {"x": 500000, "y": 9999990},
            "end": {"x": 500000.00002, "y": 9999990}}, "height": 1e7, "thickness": 1e-5, "slant_alpha": 3.14}})"},
        {"element/wall/" + GuidString(planted.wall), R"({"header": {}, "placement": {"offset": -1e7, "height": 0}})"},
        {"element/object/" + GuidString(planted.object), R"({"header": {}, "placement": {"angle": -6.28,
            "x_ratio": 1e-5, "position": {"x": -1e7, "y": 1e7, "z": 0}}})"},
        {"element/window/" + GuidString(planted.window), R"({"header": {}, "placement": {"lower": -3, "location": 1e7}})"},
        {"element/zone/" + GuidString(planted.zone), R"({"header": {}, "placement": {"pos": {"x": 1e308, "y": 0}}})"},
    };
    for (const auto& [path, body] : accepted) {
        SCOPED_TRACE(path + " " + body);
        const HttpResponse response = Post(path, body);
        EXPECT_EQ(response.status, 200) << response.body;
    }
    // The values at the edge must be stored as they were posted, neither rounded nor moved inside
    // the range.
    EXPECT_EQ(Element(planted.object).record.object.xRatio, 1e-5);
    EXPECT_EQ(Element(planted.wall).record.wall.referenceOffset, -1e7);
}

TEST_F(ElementWriteFailures, UserDataOnALockedOrHiddenLayerIsRefused)
{
    // The window stands apart from the other three: its refusal has the same code but comes with
    // the message of the user data step.
    const std::pair<const char*, API_Guid> elements[] = {{"wall", planted.wall}, {"object", planted.object},
        {"zone", planted.zone}, {"window", planted.window}};
    for (const Int16 layer : {planted.locked, planted.hidden}) {
        for (const auto& [kind, guid] : elements) {
            SCOPED_TRACE(std::string(kind) + " on layer " + std::to_string(layer));
            // Set in the record directly, so the element is already on the layer when the request
            // arrives.
            Element(guid).record.header.layer = layer;
            const bool window = std::string(kind) == "window";
            // Read anew for each element and layer, because the planted elements need not hold the
            // same user data.
            const std::string kept = StoredUserData(guid);
            ExpectFailure("element/" + std::string(kind) + "/" + GuidString(guid),
                R"({"header": {}, "user_data": {}})", APIERR_NOTEDITABLE,
                window ? "Failed to set element user data" : NotEditable);
            EXPECT_EQ(StoredUserData(guid), kept);
        }
    }
}

TEST_F(ElementWriteFailures, AChangeOnALockedLayerIsRefusedAndChangesNothing)
{
    Element(planted.wall).record.header.layer = planted.locked;
    const std::string before = Dump();
    // With a change of geometry the code is again the one for an element that is not editable, but
    // the text names the modifying step and not the layer.
    ExpectFailure("element/wall/" + GuidString(planted.wall), R"({"header": {}, "placement": {"height": 9}})",
        APIERR_NOTEDITABLE, "Failed to modify / create element");
    EXPECT_EQ(Dump(), before);
}

TEST_F(ElementWriteFailures, AFailedParameterChangeClosesTheListForTheNextRequest)
{
    const std::string object = "element/object/" + GuidString(planted.object);
    // The part has no parameter of this name, so the change fails while the parameter list is
    // open. The closing call must still be the last one logged.
    ExpectFailure(object, R"({"header": {}, "attributes": {"par": {"Missing": 1}}})", APIERR_BADNAME,
        "Failed to prepare element parameters");
    EXPECT_EQ(ParameterCalls().back(), "CPAR");
    EXPECT_FALSE(Project().Edits().openParameters);
    // Sent to the same object without any reset in between: a list left open by the first request
    // would still be open now.
    const HttpResponse second = Post(object, R"({"header": {}, "attributes": {"par": {"A": 7}}})");
    ASSERT_EQ(second.status, 200) << second.body;
    EXPECT_EQ(Element(planted.object).parameters[0].value, 7.0);
}

TEST_F(ElementWriteFailures, AProjectWideParameterFailureEndsTheRequestWithItsCode)
{
    // Makes every parameter change in the project fail. The body below names no parameter and
    // still runs into it, because an object's attributes send its parameters through the list
    // anyway.
    Project().Environment().failingCalls.insert("CHGP");
    const std::string before = Dump();
    ExpectFailure("element/object/" + GuidString(planted.object), R"({"header": {}, "attributes": {}})",
        APIERR_GENERAL, "Failed to prepare element parameters");
    EXPECT_EQ(Dump(), before);
    // The list must be closed on this way out as well, although here it is the host's call that
    // fails and not the parameter's name.
    EXPECT_FALSE(Project().Edits().openParameters);
}

TEST_F(ElementWriteFailures, AWindowLibraryPartThatIsNotFoundFailsWithTheHostsCodeAlone)
{
    const std::string before = Dump();
    const Json::Value answer = ExpectFailure("element/window/" + GuidString(planted.window),
        R"({"header": {}, "attributes": {"object": "{no such part}"}})", APIERR_BADNAME, "");
    // Other host failures here are introduced by a text naming the step; this one must come
    // without it, so a caller can go by the code alone.
    EXPECT_THAT(answer["exception"].asString(), Not(HasSubstr("Failed")));
    EXPECT_EQ(Dump(), before);
}

TEST_F(ElementWriteFailures, AWindowParameterThatFailsFailsTheRequest)
{
    const std::string before = Dump();
    // The same rule as for objects: an unknown parameter is not skipped, it ends the request
    // before the window is written, and the list is closed behind it.
    ExpectFailure("element/window/" + GuidString(planted.window), R"({"header": {}, "attributes": {"par": {"Pane": 2}}})",
        APIERR_BADNAME, "Failed to prepare element parameters");
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(ParameterCalls().back(), "CPAR");
}

TEST_F(ElementWriteFailures, AnIndexOutsideTheHostsRangeWritesNothing)
{
    // Indexes arrive as text and have to fit the host's field: 32768 is one more than an Int16 can
    // hold. -1 would fit an Int16 and is refused all the same. Cutting 70000 down to 16 bits would
    // give 4464, a valid-looking but wrong pen.
    const std::pair<std::string, std::string> requests[] = {
        {"element/wall/" + GuidString(planted.wall), R"({"header": {}, "attributes": {"contour_pen": "70000"}})"},
        {"element/wall/" + GuidString(planted.wall),
            R"({"header": {}, "attributes": {"structure_type": "composite", "composite": "-1"}})"},
        {"element/object/" + GuidString(planted.object), R"({"header": {}, "attributes": {"pen": "32768"}})"},
        {"element/window/" + GuidString(planted.window), R"({"header": {}, "attributes": {"material": "99999"}})"},
        {"element/wall", NewWall("", R"(, "attributes": {"below_view_line": "70000"})")},
    };
    const std::string before = Dump();
    for (const auto& [path, body] : requests) {
        ExpectFailure(path, body, APIERR_BADINDEX, "Failed to prepare element parameters");
        EXPECT_EQ(Dump(), before) << body;
    }
    // Of the five requests, just the last makes a new wall, and it fetches the defaults before its
    // attributes are judged. That is the one call allowed; no change or creation may follow it.
    EXPECT_THAT(WriteCalls(), ElementsAre("ACAPI_Element_GetDefaultsExt 1 0"));
}

TEST_F(ElementWriteFailures, ALinkThatFailsEndsTheRequestAndOneThatExistsCountsAsMade)
{
    // The link between these two walls exists before the request. The posted operation is a
    // different one, yet the answer is 200 and no second link appears; the test compares the
    // number of links, not their operation.
    Project().SolidLinks() = {{planted.left, planted.wall, FourCharCode("SSUB"), 0}};
    const std::string path = "element/wall/" + GuidString(planted.wall);
    const HttpResponse existing = Post(path, R"({"header": {}, "solid_operations": {"targets": [{"element": ")" +
                                                 GuidString(planted.left) + R"(", "operation": "add"}]}})");
    EXPECT_EQ(existing.status, 200) << existing.body;
    EXPECT_EQ(Project().SolidLinks().size(), 1u);
    // Planted on the other wall, which has no link yet, so the second request really gets as far
    // as creating one and has to pass the host's code on.
    Element(planted.right).failingCalls["ACAPI_Element_SolidLink_Create"] = APIERR_GENERAL;
    ExpectFailure(path,
        R"({"header": {}, "solid_operations": {"targets": [{"element": ")" + GuidString(planted.right) + R"("}]}})",
        APIERR_GENERAL, "Failed to modify / create element");
    // Still the link from the beginning: the failed request added none and did not remove the
    // existing one.
    EXPECT_EQ(Project().SolidLinks().size(), 1u);
}

} // namespace
