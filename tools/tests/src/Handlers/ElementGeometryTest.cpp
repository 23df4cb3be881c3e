// An element's 3D bodies read component by component into shapes: faces with
// outlines and holes, dropped degenerate faces, free and coloured edges,
// materials shared through one list entry, transformed bodies, skipped reads,
// and the outside normal of walls.
#include <gmock/gmock.h>

#include <cmath>
#include <map>

#include "Api/AttributeTypes.h"
#include "Api/ErrorCodes.h"
#include "Project/Model3D.h"
#include "src/Handlers/ElementRouteFixture.h"

using namespace korvex::test;
using HostProject::AddPolygon;
using HostProject::Model3DBody;

namespace {

class ElementGeometry : public ElementRouteTest {
protected:
    // Asks the wall route, so it works for walls only. The attributes flag decides whether
    // materials and colours are answered; user data is switched off because no test here needs it.
    Json::Value Geometry(const API_Guid& guid, bool attributes, int status = 200)
    {
        return GetElement("wall", guid, std::string("geometry=1&user_data=0&attributes=") + (attributes ? "1" : "0"),
            status)["geometry"];
    }
    // A wall with these bodies.
    API_Guid WallWith(std::vector<Model3DBody> bodies, Host::WallData wall = {})
    {
        const API_Guid guid = builder.AddWall(wall);
        // The bodies wait in the map because they can be set only on the elements of an opened
        // project. A test therefore calls WallWith for all its walls first, then OpenWithBodies
        // once.
        m_bodies[guid] = std::move(bodies);
        return guid;
    }
    void OpenWithBodies()
    {
        Open();
        for (auto& [guid, bodies] : m_bodies)
            Element(guid).model3D = bodies;
    }
    static std::vector<double> Point(const Json::Value& point)
    {
        return {point["x"].asDouble(), point["y"].asDouble(), point["z"].asDouble()};
    }
    std::map<API_Guid, std::vector<Model3DBody>> m_bodies;
};

// A free edge from a to b, in no polygon.
void AddFreeEdge(Model3DBody& body, const Host::Coord3& a, const Host::Coord3& b, Int16 color)
{
    body.vertices.push_back(a);
    body.vertices.push_back(b);
    // Edges name their vertices counting from 1, so the size after both points were added is the
    // number of b. In a body that had three vertices the edge becomes (4, 5).
    const Int32 last = static_cast<Int32>(body.vertices.size());
    body.edges.emplace_back(last - 1, last);
    // The colour list may be shorter than the edge list. It is filled up with 0 first, so that the
    // last colour belongs to the new edge and the edges before it keep theirs.
    body.edgeColors.resize(body.edges.size(), 0);
    body.edgeColors.back() = color;
}

TEST_F(ElementGeometry, FacesOutlinesHolesAndDegenerateFaces)
{
    Model3DBody body;
    // The first contour is the outline and the second a hole, which runs the other way round.
    AddPolygon(body, {{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, {{1, 1, 0}, {1, 2, 0}, {2, 2, 0}, {2, 1, 0}}});
    AddPolygon(body, {{{0, 0, 1}, {1, 0, 1}}});
    AddPolygon(body, {{{0, 0, 2}, {1, 0, 2}, {1, 1, 2}}}, {Host::PolygonInvisible | Host::PolygonConcave});
    const API_Guid guid = WallWith({body});
    OpenWithBodies();
    const Json::Value geometry = Geometry(guid, false);
    ASSERT_EQ(geometry["shapes"].size(), 1u);
    // The dropped face leaves no gap: the triangle added third is faces[1].
    const Json::Value& faces = geometry["shapes"][0]["faces"];
    ASSERT_EQ(faces.size(), 2u) << "the two-point face is dropped";
    EXPECT_EQ(faces[0]["outline"].size(), 4u);
    ASSERT_EQ(faces[0]["holes"].size(), 1u);
    EXPECT_EQ(faces[0]["holes"][0].size(), 4u);
    EXPECT_EQ(Point(faces[0]["holes"][0][0]), (std::vector<double>{1, 1, 0}));
    EXPECT_EQ(faces[1]["is_invisible"], true);
    EXPECT_EQ(faces[1]["is_concave"], true);
    EXPECT_FALSE(faces[0].isMember("material"));
    EXPECT_FALSE(geometry.isMember("materials"));
}

TEST_F(ElementGeometry, WithoutMaterialsOnlyFreeEdgesAreTakenWithTheirOwnColour)
{
    Model3DBody body;
    AddPolygon(body, {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}});
    // These edges belong to the triangle and differ from the body in colour. With attributes on
    // that would be enough to list them; with attributes off only the free edge may appear.
    body.edgeColors = {7, 7, 7};
    AddFreeEdge(body, {0, 0, 5}, {0, 0, 6}, 3);
    const API_Guid guid = WallWith({body});
    OpenWithBodies();
    const Json::Value shape = Geometry(guid, false)["shapes"][0];
    ASSERT_EQ(shape["edges"].size(), 1u) << shape.toStyledString();
    // The free edge was given colour 3, but without attributes no colour is answered.
    EXPECT_FALSE(shape["edges"][0].isMember("color"));
    EXPECT_FALSE(shape.isMember("material"));
    EXPECT_FALSE(shape.isMember("color"));
}

TEST_F(ElementGeometry, FacesOfOneMaterialShareOneListEntry)
{
    API_Attribute brickRecord {};
    const Int16 brick = builder.AddAttribute(Host::MaterialAttribute, "Brick", brickRecord);
    Model3DBody body;
    body.material = brick;
    body.color = 2;
    AddPolygon(body, {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}}, {0, false, brick});
    AddPolygon(body, {{{0, 0, 1}, {1, 0, 1}, {1, 1, 1}}}, {0, false, brick});
    // The two triangles have six edges. Five have the body's colour 2, so only the second one is
    // worth listing.
    body.edgeColors = {2, 5, 2, 2, 2, 2};
    const API_Guid guid = WallWith({body});
    OpenWithBodies();
    const Json::Value geometry = Geometry(guid, true);
    ASSERT_EQ(geometry["materials"].size(), 1u) << geometry.toStyledString();
    const Json::Value& shape = geometry["shapes"][0];
    // The number is the position in the materials list of this answer, not the index of the
    // attribute. The body and both faces use the same material, so all three say 0.
    EXPECT_EQ(shape["material"].asInt(), 0);
    EXPECT_EQ(shape["faces"][0]["material"].asInt(), 0);
    EXPECT_EQ(shape["faces"][1]["material"].asInt(), 0);
    ASSERT_EQ(shape["edges"].size(), 1u) << "only the edge of another colour than the body";
    EXPECT_EQ(shape["edges"][0]["color"].asInt(), 5);
}

TEST_F(ElementGeometry, ATransformedBodyHasMovedPointsAndRotatedNormals)
{
    Model3DBody body;
    AddPolygon(body, {{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}}});
    // A quarter turn about z, then 10 along x.
    body.transformation = {0, -1, 0, 10, 1, 0, 0, 0, 0, 0, 1, 0};
    const API_Guid guid = WallWith({body});
    OpenWithBodies();
    const Json::Value face = Geometry(guid, false)["shapes"][0]["faces"][0];
    // The matrix has rows of four with the shift last: x' = 10 - y, y' = x, z' = z. The second
    // point (1, 0, 0) therefore lands on (10, 1, 0).
    EXPECT_EQ(Point(face["outline"][1]), (std::vector<double>{10, 1, 0}));
    const std::vector<double> normal = Point(face["normal"]);
    // The triangle's normal (0, -1, 0) turns into (1, 0, 0). The shift of 10 must not be added to
    // it, as a normal is a direction.
    EXPECT_NEAR(normal[0], 1.0, 1e-12);
    EXPECT_NEAR(normal[1], 0.0, 1e-12);
}

TEST_F(ElementGeometry, WithoutThreeDimensionalInformationTheReadFailsWithTheHostsCode)
{
    const API_Guid guid = WallWith({});
    OpenWithBodies();
    Element(guid).failingCalls["ACAPI_Element_Get3DInfo"] = APIERR_NO3D;
    // Calls the route directly because Geometry returns only the geometry member, while the error
    // and its text are at the top of the answer.
    const Json::Value answer = GetElement("wall", guid, "geometry=1&user_data=0", 500);
    EXPECT_EQ(answer["error"].asInt(), APIERR_NO3D);
    EXPECT_THAT(answer["exception"].asString(), testing::HasSubstr("Failed to gather element geometry"));
}

TEST_F(ElementGeometry, AFailedLastEdgeReadStillAnswersTheShapes)
{
    Model3DBody body;
    AddPolygon(body, {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}});
    AddFreeEdge(body, {0, 0, 5}, {0, 0, 6}, 0);
    const API_Guid guid = WallWith({body});
    OpenWithBodies();
    // The triangle brings edges 1 to 3, so the free edge is number 4 and only its read fails. The
    // face must survive that, and the edges member is left out rather than answered empty.
    Element(guid).failingCalls["ACAPI_3D_GetComponent 4 4"] = APIERR_GENERAL;
    const Json::Value shape = Geometry(guid, false)["shapes"][0];
    EXPECT_EQ(shape["faces"].size(), 1u);
    EXPECT_FALSE(shape.isMember("edges")) << "the free edge could not be read";
}

TEST_F(ElementGeometry, TheOutsideNormalOfWalls)
{
    Host::WallData upright;
    upright.begin = {0, 0};
    upright.end = {1, 0};
    Host::WallData flipped = upright;
    flipped.flipped = true;
    // A wall left at its defaults, for which the zero vector is expected instead of a normal of
    // length 1.
    Host::WallData point;
    Host::WallData slanted = upright;
    // Half of a right angle in radians, so the wall leans by 45 degrees.
    slanted.slant = 1.5707963267948966 / 2;
    // A wall drawn along x has its outside towards positive y, and flipping it turns the normal to
    // negative y.
    const std::pair<Host::WallData, std::vector<double>> cases[] = {
        {upright, {0, 1, 0}}, {flipped, {0, -1, 0}}, {point, {0, 0, 0}}};
    std::vector<API_Guid> guids;
    for (const auto& [wall, normal] : cases)
        guids.push_back(WallWith({}, wall));
    // Kept out of the table because its exact normal is not stated: only its length of 1 and a
    // clear vertical part are checked.
    const API_Guid slantedGuid = WallWith({}, slanted);
    OpenWithBodies();
    for (std::size_t i = 0; i < guids.size(); ++i) {
        // The walls have no bodies at all. The normal comes from the wall's own data and is
        // answered even when there are no shapes.
        const std::vector<double> normal = Point(Geometry(guids[i], false)["outside_normal"]);
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(normal[axis], cases[i].second[axis], 1e-12) << i << " " << axis;
    }
    const std::vector<double> tilted = Point(Geometry(slantedGuid, false)["outside_normal"]);
    EXPECT_NEAR(std::hypot(tilted[0], tilted[1], tilted[2]), 1.0, 1e-12);
    EXPECT_GT(std::abs(tilted[2]), 0.1) << "a slanted wall's normal leaves the plan";
}

} // namespace
