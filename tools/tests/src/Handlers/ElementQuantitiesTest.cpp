// Element quantities from the host's quantity request: composite layers in the
// host's order, the net fallbacks, a flipped wall's exchanged surfaces, a slab's
// derived area (0 without thickness), a column without veneer, and a host that
// refuses the request.
#include <gmock/gmock.h>

#include "Api/ErrorCodes.h"
#include "src/Handlers/ElementRouteFixture.h"

using namespace korvex::test;
using testing::ElementsAre;

namespace {

// Plants quantities on project elements and compares them with the quantities member of the
// route's answer. The elements are built first, then the project is opened, and after that
// Element(guid) reaches the opened project's element, which takes the named values, the composite
// layers or a failing call. A name left out of the planted values is a quantity the host does not
// give, which the fallback and veneer tests depend on. What was asked of the host is checked in
// the log of read calls.
class ElementQuantities : public ElementRouteTest {
protected:
    // The extra text is appended to the query as it stands, so it has to begin with "&".
    Json::Value Quantities(const std::string& kind, const API_Guid& guid, const std::string& extra = "")
    {
        return GetElement(kind, guid, "quantities=1&attributes=0&user_data=0" + extra)["quantities"];
    }
};

TEST_F(ElementQuantities, WallLayersInTheHostsOrderAndItsVolumes)
{
    Host::WallData wall;
    wall.thickness = 0.3;
    wall.endThickness = 0.25;
    const API_Guid guid = builder.AddWall(wall);
    Open();
    HostProject::ProjectElement& element = Element(guid);
    // Materials 5, 3 and 9 are in neither rising nor falling order, so an answer sorted by
    // material would fail. The middle layer has a surface of 0 and answers no surface member; the
    // empty last field answers no component.
    element.compositeQuantities = {{5, 1.5, 2.0, {}}, {3, 0.5, 0.0, {}}, {9, 0.25, 1.0, {}}};
    // A volume of 0 counts as not given, so the net volume is taken from volumeCond, 2.4, while
    // the gross one stays 3.0.
    element.quantities = {{"grossVolume", 3.0}, {"volume", 0.0}, {"volumeCond", 2.4}, {"referenceLength", 5.0},
        {"insideLength", 4.5}};
    const Json::Value quantities = Quantities("wall", guid);
    std::vector<std::string> layers;
    // Each layer becomes one line of text, so order, volume and optional members are compared at
    // once; std::to_string writes six decimals, hence 1.500000.
    for (const Json::Value& layer : quantities["layers"])
        layers.push_back(layer["building_material"].asString() + " " + std::to_string(layer["volume"].asDouble()) +
                         (layer.isMember("surface") ? " surface" : "") + (layer.isMember("component") ? " part" : ""));
    EXPECT_THAT(layers, ElementsAre("5 1.500000 surface", "3 0.500000", "9 0.250000 surface"));
    EXPECT_EQ(quantities["volume"]["gross"].asDouble(), 3.0);
    EXPECT_EQ(quantities["volume"]["net"].asDouble(), 2.4) << "the net volume falls back to the second one";
    // The smaller of the record's two thicknesses, 0.3 and 0.25; no thickness is among the planted
    // quantities. The longest length is likewise the larger of 5.0 and 4.5.
    EXPECT_EQ(quantities["thickness"]["min"].asDouble(), 0.25);
    EXPECT_EQ(quantities["length"]["max"].asDouble(), 5.0);
    // Without a minimum opening size in the query the host is asked with 0.
    EXPECT_THAT(Project().ReadCalls(), testing::Contains("ACAPI_Element_GetQuantities " + GuidString(guid) + " 0 all"));
}

TEST_F(ElementQuantities, AFlippedWallAnswersItsSurfacesExchanged)
{
    Host::WallData wall;
    const API_Guid upright = builder.AddWall(wall);
    // The same data is used again with one flag set, so the two walls differ in nothing else.
    wall.flipped = true;
    const API_Guid flipped = builder.AddWall(wall);
    Open();
    // The four numbers differ, so each answer names its source. A flip exchanges the sides but not
    // gross and net: the interior gross surface becomes 12, the outside gross value, and the
    // exterior net surface 9, the inside net value.
    for (const API_Guid& guid : {upright, flipped})
        Element(guid).quantities = {{"grossInsideSurface", 10.0}, {"insideSurface", 9.0},
            {"grossOutsideSurface", 12.0}, {"outsideSurface", 11.0}};
    EXPECT_EQ(Quantities("wall", upright)["interior_surface"]["gross"].asDouble(), 10.0);
    const Json::Value swapped = Quantities("wall", flipped);
    EXPECT_EQ(swapped["interior_surface"]["gross"].asDouble(), 12.0);
    EXPECT_EQ(swapped["exterior_surface"]["net"].asDouble(), 9.0);
}

TEST_F(ElementQuantities, ASlabsAreaIsItsGrossVolumeByItsThicknessAndZeroWithoutThickness)
{
    // With a gross volume of 4.0 the area is 4.0 / 0.2 = 20. The other two thicknesses must not be
    // divided by: zero has no quotient, and -0.1 would give -40 where 0 is expected.
    const std::tuple<const char*, double, double> cases[] = {
        {"0.2 thick", 0.2, 20.0}, {"no thickness", 0.0, 0.0}, {"negative thickness", -0.1, 0.0}};
    std::vector<API_Guid> slabs;
    for (const auto& [name, thickness, area] : cases) {
        Host::SlabData slab;
        slab.thickness = thickness;
        // The outline is a triangle of area 0.5, so an area of 20 can come only from the volume
        // and the thickness, not from the polygon.
        slabs.push_back(builder.AddSlab({{0, 0}, {1, 0}, {1, 1}}, slab));
    }
    Open();
    for (std::size_t i = 0; i < slabs.size(); ++i) {
        Element(slabs[i]).quantities = {{"grossVolume", 4.0}};
        EXPECT_EQ(Quantities("slab", slabs[i])["area"].asDouble(), std::get<2>(cases[i])) << std::get<0>(cases[i]);
    }
}

TEST_F(ElementQuantities, AColumnWithoutVeneerAnswersNoVeneer)
{
    const API_Guid plain = builder.AddElement(Host::ColumnElement, {});
    const API_Guid veneered = builder.AddElement(Host::ColumnElement, {});
    Open();
    Element(plain).quantities = {{"coreGrossVolume", 0.4}, {"coreVolume", 0.38}};
    // Both columns have a core volume, but only this one has veneer values, so they decide whether
    // the veneer member appears.
    Element(veneered).quantities = {{"coreGrossVolume", 0.4}, {"veneerGrossVolume", 0.1}, {"veneerGrossTopBottomSurface", 0.2}};
    const Json::Value plainAnswer = Quantities("column", plain);
    // The member is left out altogether and not answered with zeros.
    EXPECT_FALSE(plainAnswer.isMember("veneer")) << plainAnswer.toStyledString();
    EXPECT_TRUE(plainAnswer.isMember("core"));
    const Json::Value veneeredAnswer = Quantities("column", veneered);
    EXPECT_TRUE(veneeredAnswer.isMember("veneer")) << veneeredAnswer.toStyledString();
}

TEST_F(ElementQuantities, BadParametersAnswerDefaultQuantitiesAndOtherFailuresFailTheRead)
{
    const API_Guid guid = builder.AddWall({});
    Open();
    // Bad parameters count as a host without quantities for this element: the read succeeds with
    // default values and no layers.
    Element(guid).failingCalls["ACAPI_Element_GetQuantities"] = APIERR_BADPARS;
    const Json::Value defaults = Quantities("wall", guid);
    EXPECT_FALSE(defaults.isMember("layers"));
    // The new code replaces the one planted above. With any call failing this way the same wall's
    // read is expected to end in status 500 and to carry the host's code.
    Element(guid).failingCalls["ACAPI_Element_GetQuantities"] = APIERR_GENERAL;
    const Json::Value failed = GetElement("wall", guid, "quantities=1&user_data=0", 500);
    EXPECT_EQ(failed["error"].asInt(), APIERR_GENERAL);
    EXPECT_THAT(failed["exception"].asString(), testing::HasSubstr("Failed to gather element quantitites"));
}

TEST_F(ElementQuantities, TheMinimumOpeningSizeGoesToTheHost)
{
    const API_Guid guid = builder.AddWall({});
    Open();
    // The answer itself is not used; the test looks at the logged call, where 0.5 stands in the
    // place that holds 0 when the query gives no size.
    Quantities("wall", guid, "&min_opening_size=0.5");
    EXPECT_THAT(Project().ReadCalls(), testing::Contains("ACAPI_Element_GetQuantities " + GuidString(guid) + " 0.5 all"));
}

TEST_F(ElementQuantities, ZonesBeamsAndOpeningsAnswerTheirOwnValues)
{
    // The triangle has an area of 4 * 3 / 2 = 6, while the planted area is 12, so the answer is
    // seen to repeat the host's value and not to measure the outline.
    const API_Guid zone = builder.AddZone({{0, 0}, {4, 0}, {4, 3}}, "Room", "1", 0);
    const API_Guid beam = builder.AddElement(Host::BeamElement, {});
    const API_Guid window = builder.AddOpening(Host::WindowElement, builder.AddWall({}), {});
    Open();
    Element(zone).quantities = {{"area", 12.0}, {"netArea", 11.5}, {"totalCorners", 4.0}};
    // The net surface is the sum of the faces, 1.0 for the top and 2.0 for the left side; the
    // faces not planted add nothing to the 3.0.
    Element(beam).quantities = {{"volume", 0.3}, {"topSurface", 1.0}, {"leftSurface", 2.0}};
    Element(window).quantities = {{"grossSurface", 1.8}, {"surface", 1.5}};
    const Json::Value zoneAnswer = Quantities("zone", zone);
    EXPECT_EQ(zoneAnswer["area"]["gross"].asDouble(), 12.0) << zoneAnswer.toStyledString();
    EXPECT_EQ(zoneAnswer["corners"]["total"].asInt(), 4);
    const Json::Value beamAnswer = Quantities("beam", beam);
    EXPECT_EQ(beamAnswer["volume"]["gross"].asDouble(), 0.3) << "the gross volume falls back to the net one";
    EXPECT_EQ(beamAnswer["surface"]["net"].asDouble(), 3.0) << beamAnswer.toStyledString();
    EXPECT_EQ(Quantities("window", window)["surface"]["gross"].asDouble(), 1.8);
}

} // namespace
