// The selection report and the selection setter against the host stand-in's
// selection: kinds filtered by the mask, the measures of walls (with their doors
// and windows), slabs and roofs, entries whose kind cannot be read, and the
// setter's input forms and modes.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include <json/json.h>

#include "ACUtils.h"
#include "GS/Guid.h"
#include "HostUtilsFixture.h"
#include "Project/ProjectBuilder.h"

namespace korvex::test {
namespace {

using testing::UnorderedElementsAreArray;

// Every bit is set, so no kind is filtered out. A single kind is chosen by shifting UInt64{1} by
// its element type.
constexpr UInt64 kAllKinds = ~UInt64{0};

// The report keys its entries by GUID text. Expected values go through the same conversion, so the
// tests do not depend on how the text is spelled.
std::string Text(const API_Guid& guid)
{
    return GS::Guid(guid).ToString();
}

Json::Value ParseJson(const std::string& text)
{
    // The function returns a value, so gtest's ASSERT macros cannot be used here. Malformed text
    // is recorded as a failure and the test runs on with whatever was parsed.
    Json::Value value;
    EXPECT_TRUE(Json::Reader().parse(text, value)) << text;
    return value;
}

class Selection : public HostUtilsFixture {
protected:
    void SetUp() override
    {
        // Has to come first, since Host() below belongs to the base fixture.
        HostUtilsFixture::SetUp();
        Host::WallData straight;
        straight.begin = {0, 0};
        // A 3-4-5 triangle: the length is sqrt(9 + 16) = 5.0, which a double holds exactly, so the
        // report can be compared without a tolerance.
        straight.end = {3, 4};
        straight.thickness = 0.3;
        straight.endThickness = 0.3;
        straight.height = 2.8;
        straight.baseOffset = 0.1;
        wall1 = m_builder.AddWall(straight);
        // A copy, so the axis and its length of 5.0 stay the same. Only the end thickness and the
        // shape differ, and these are what make "thickness_end" appear for wall2 and not for
        // wall1.
        Host::WallData trapezoid = straight;
        trapezoid.endThickness = 0.2;
        trapezoid.shape = 2;
        wall2 = m_builder.AddWall(trapezoid);
        Host::OpeningData doorData;
        doorData.width = 0.9;
        doorData.height = 2.1;
        doorData.lower = 0.0;
        doorData.location = 1.5;
        // An opening refers to its wall by GUID, so the wall must have been added before.
        door = m_builder.AddOpening(Host::DoorElement, wall1, doorData);
        Host::OpeningData windowData;
        windowData.width = 1.2;
        windowData.height = 1.5;
        windowData.lower = 0.9;
        windowData.location = 2.5;
        window1 = m_builder.AddOpening(Host::WindowElement, wall1, windowData);
        // The same data as window1, location included, yet the expected report gives a "position"
        // only for the window in the straight wall.
        window2 = m_builder.AddOpening(Host::WindowElement, wall2, windowData);
        API_Element columnRecord;
        column = m_builder.AddElement(Host::ColumnElement, columnRecord);
        Host::SlabData slabData;
        slabData.thickness = 0.25;
        slabData.level = 3.0;
        slab = m_builder.AddSlab({{0, 0}, {1, 0}, {1, 1}}, slabData);
        API_Element planeRoof;
        planeRoof.roof.thickness = 0.2;
        planeRoof.roof.level = 6.0;
        planeRoof.roof.angle = 0.5;
        plane = m_builder.AddElement(Host::RoofElement, planeRoof);
        API_Element polyRoof;
        // This sets the poly roof apart from the plane one, which leaves its shape at the default.
        // The report then gives a list of levels in place of the single angle.
        polyRoof.roof.shape = 1;
        polyRoof.roof.thickness = 0.3;
        polyRoof.roof.level = 7.0;
        polyRoof.roof.levelCount = 2;
        polyRoof.roof.levels[0] = {0.6, 0.0};
        polyRoof.roof.levels[1] = {0.3, 1.5};
        // Lies beyond levelCount = 2, so it must not show up in the report. Code that walked the
        // whole array would write an extra level of 9.0 and 9.0.
        polyRoof.roof.levels[2] = {9.0, 9.0};
        poly = m_builder.AddElement(Host::RoofElement, polyRoof);
        // The project is built once all elements are added. Later changes, such as making a call
        // fail, go through Project().
        Host().OpenProject(m_builder.Build());
    }

    // Writes the host's selection directly and not through SetSelection, so the report is tested
    // independently of the setter. The order of the GUIDs matters to the test that puts an
    // unreadable entry first or last.
    void Select(const std::vector<API_Guid>& guids) { Project().Selection() = guids; }

    Json::Value Report(UInt64 mask, bool details, int expectedResult = NoError)
    {
        // Starts as a string, so a report that left old content in place, or never touched the
        // output for an empty selection, would fail the comparison.
        Json::Value out("not cleared");
        EXPECT_EQ(CACUtils::ExtractSelectionInfo(out, mask, details), expectedResult);
        return out;
    }

    HostProject::ProjectBuilder m_builder;
    API_Guid wall1, wall2, door, window1, window2, column, slab, plane, poly;
};

TEST_F(Selection, TheMaskChoosesKindsAndWithoutDetailsEveryElementIsNull)
{
    // The column stands between the walls, so a filter that stopped at the first kind outside the
    // mask would lose wall2.
    Select({wall1, column, wall2});
    Json::Value walls;
    walls["wall"][Text(wall1)] = Json::nullValue;
    walls["wall"][Text(wall2)] = Json::nullValue;
    // The one is 64 bits wide because shifting a plain int would overflow for types from 31 up.
    EXPECT_EQ(Report(UInt64{1} << Host::WallElement, false), walls);

    Json::Value all = walls;
    all["column"][Text(column)] = Json::nullValue;
    EXPECT_EQ(Report(kAllKinds, false), all);
}

TEST_F(Selection, DetailsGiveTheMeasuresOfWallsSlabsAndRoofs)
{
    // The door and the windows are not selected themselves. They are expected only nested inside
    // their walls, by way of the wall's details.
    Select({wall1, wall2, slab, plane, poly, column});
    const std::string expected = R"({
        "wall": {
            ")" + Text(wall1) + R"(": {"thicknes": 0.3, "base_offset": 0.1, "height": 2.8, "length": 5.0,
                "doors": {")" + Text(door) + R"(": {"width": 0.9, "height": 2.1, "base_offset": 0.0, "position": 1.5}},
                "windows": {")" + Text(window1) + R"(": {"width": 1.2, "height": 1.5, "base_offset": 0.9, "position": 2.5}}},
            ")" + Text(wall2) + R"(": {"thicknes": 0.3, "thickness_end": 0.2, "base_offset": 0.1, "height": 2.8, "length": 5.0,
                "windows": {")" + Text(window2) + R"(": {"width": 1.2, "height": 1.5, "base_offset": 0.9}}}},
        "slab": {")" + Text(slab) + R"(": {"thickness": 0.25, "base_offset": 3.0}},
        "roof": {
            ")" + Text(plane) + R"(": {"thicknes": 0.2, "base_offset": 6.0, "class": "Plane", "angle": 0.5},
            ")" + Text(poly) + R"(": {"thicknes": 0.3, "base_offset": 7.0, "class": "Poly",
                "levels": [{"angle": 0.6, "height": 0.0}, {"angle": 0.3, "height": 1.5}]}},
        "column": {")" + Text(column) + R"(": null}})";
    // Parsed values are compared, so spacing and member order do not matter. Number types do:
    // jsoncpp holds an integer 5 unequal to a real 5.0, which is why whole measures are written
    // with a decimal point.
    EXPECT_EQ(Report(kAllKinds, true), ParseJson(expected));
}

TEST_F(Selection, AnElementThatCannotBeReadStaysNull)
{
    // Only this one call fails, and only for the slab. Its kind can still be read, so the entry is
    // filed under "slab" with null for its details, and the report as a whole still returns
    // NoError.
    Project().FindElement(slab)->failingCalls["ACAPI_Element_Get"] = APIERR_GENERAL;
    Select({slab});
    Json::Value expected;
    expected["slab"][Text(slab)] = Json::nullValue;
    EXPECT_EQ(Report(kAllKinds, true), expected);
}

TEST_F(Selection, AnEntryWhoseKindCannotBeReadIsLeftOutWhereverItIs)
{
    Project().FindElement(column)->failingCalls["NTOE"] = APIERR_BADPARS;
    Json::Value walls;
    walls["wall"][Text(wall1)] = Json::nullValue;
    // The two orders catch different mistakes. With the column first, stopping at the failure
    // would lose wall1. With it last, a kind carried over from wall1 would file the column under
    // "wall".
    Select({column, wall1});
    EXPECT_EQ(Report(kAllKinds, false), walls) << "first";
    Select({wall1, column});
    EXPECT_EQ(Report(kAllKinds, false), walls) << "last";
}

TEST_F(Selection, NoSelectionGivesAnEmptyObject)
{
    Select({});
    // An empty object is not equal to a null value in jsoncpp, so a caller gets an object even
    // when there is nothing to list.
    EXPECT_EQ(Report(kAllKinds, true), Json::Value(Json::objectValue));
}

struct SetterCase {
    const char* name;
    // Both lists hold element names as known to Named. The order of "after" does not matter, and
    // it is checked for failing inputs too.
    std::vector<std::string> before;
    std::string input; // names in braces are replaced by the element's GUID text
    GSErrCode result;
    std::vector<std::string> after;
};

class SelectionSetter : public Selection {
protected:
    API_Guid Named(const std::string& name)
    {
        // Built at each call because the GUIDs are known only after SetUp has run.
        const std::vector<std::pair<std::string, API_Guid>> names = {
            {"wall1", wall1}, {"wall2", wall2}, {"slab", slab}, {"column", column}, {"door", door}};
        for (const auto& [known, guid] : names)
            if (known == name)
                return guid;
        ADD_FAILURE() << "no element " << name;
        return {};
    }
    // Replaces {wall1} and the like with GUID texts while leaving JSON braces alone. In {"wall":
    // ["{wall1}"]} the first brace pairs with the first closing one, giving a name with quotes in
    // it, so it is skipped. The search goes on one character later and finds {wall1}.
    std::string Expand(std::string text)
    {
        for (std::size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1)) {
            const std::size_t close = text.find('}', open);
            const std::string name = text.substr(open + 1, close - open - 1);
            // Empty braces are a JSON object, and a quote, colon or space shows that the brace
            // opens JSON and not a name.
            if (name.empty() || name.find_first_of("\": ") != std::string::npos)
                continue;
            text.replace(open, close - open + 1, Text(Named(name)));
        }
        return text;
    }
    std::vector<std::string> SelectedNames()
    {
        std::vector<std::string> names;
        // A GUID selected twice gives its name twice, so duplicates fail the comparison. Selected
        // elements outside the five names are not listed.
        for (const API_Guid& guid : Project().Selection())
            for (const char* name : {"wall1", "wall2", "slab", "column", "door"})
                if (Named(name) == guid)
                    names.push_back(name);
        return names;
    }
};

TEST_F(SelectionSetter, InputFormsAndModesChangeTheHostSelection)
{
    // Without a mode the input replaces the selection, and it deselects before the GUIDs are read,
    // so a bad text leaves nothing selected. With "add" nothing changes unless every entry is
    // valid: wall2 before the bad 12 is not added either. The values beside GUID keys (1, 0, true,
    // null, {}) play no part.
    const std::vector<SetterCase> cases = {
        {"an element by its key", {"column"}, R"({"{wall1}": 1})", NoError, {"wall1"}},
        {"a kind's object names elements by member keys", {}, R"({"wall": {"{wall1}": {}, "{wall2}": null}})", NoError,
            {"wall1", "wall2"}},
        {"a kind's array of GUID texts and ids", {}, R"({"slab": ["{slab}"], "wall": [{"id": "{wall2}"}]})", NoError,
            {"slab", "wall2"}},
        {"the array form", {"column"}, R"(["{wall1}", "{slab}"])", NoError, {"wall1", "slab"}},
        {"the array form with a kind's object", {}, R"([{"{door}": true}])", NoError, {"door"}},
        {"add keeps what was selected", {"column"}, R"({"mode": "add", "wall": ["{wall1}"]})", NoError,
            {"column", "wall1"}},
        {"sub removes", {"wall1", "wall2"}, R"({"mode": "sub", "wall": [{"id": "{wall1}"}]})", NoError, {"wall2"}},
        {"an unknown mode adds", {"column"}, R"({"mode": "toggle", "{wall1}": 0})", NoError, {"column", "wall1"}},
        {"a mode that is no text adds", {"column"}, R"({"mode": 7, "{slab}": 0})", NoError, {"column", "slab"}},
        {"{} clears", {"wall1"}, R"({})", NoError, {}},
        {"add alone keeps", {"wall1"}, R"({"mode": "add"})", NoError, {"wall1"}},
        {"sub alone keeps", {"wall1"}, R"({"mode": "sub"})", NoError, {"wall1"}},
        {"an unknown kind still selects by GUID", {}, R"({"gadget": ["{column}"]})", NoError, {"column"}},
        {"an invalid GUID text after set's deselection", {"wall1"}, R"({"wall": ["not a guid"]})", APIERR_BADID, {}},
        {"an invalid GUID text changes nothing added", {"wall1"}, R"({"mode": "add", "wall": ["{wall2}", 12]})",
            APIERR_BADID, {"wall1"}},
        {"an id that is no text", {"wall1"}, R"({"mode": "add", "wall": [{"id": {"x": 1}}]})", APIERR_BADID, {"wall1"}},
    };
    for (const SetterCase& c : cases) {
        std::vector<API_Guid> before;
        for (const std::string& name : c.before)
            before.push_back(Named(name));
        // The cases share one project, so each sets its own starting selection and does not lean
        // on the case before.
        Select(before);
        EXPECT_EQ(CACUtils::SetSelection(ParseJson(Expand(c.input))), c.result) << c.name;
        EXPECT_THAT(SelectedNames(), UnorderedElementsAreArray(c.after)) << c.name;
    }
}

} // namespace
} // namespace korvex::test
