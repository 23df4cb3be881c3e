// Terrain meshes in the host: the outline as the mesh polygon with its heights and
// the closing vertex, the project offset and the placing transformation, the skirt
// below low terrain, the inner points as level lines, the pieces of an irregular
// outline with heights by ancestry, and the retry from the sorted point file.
#include <cmath>
#include <limits>

#include "Diagnostics/exceptions.h"
#include "MeshFixture.h"
#include "Project/ElementJson.h"

using namespace korvex::test;

namespace {

struct GeometryCase {
    const char* name;
    std::string file;      // point file lines; none: the mesh is built in code
    Path3D outline;        // replaces the loaded outline when not empty
    Host::Coord offset;    // the project's location offset
    TACTransformation placed;
    std::vector<Host::Coord> contour;
    std::vector<double> heights;
    std::vector<Host::Coord3> levels;
    double skirtLevel;
};

TEST_F(MeshTest, OutlinesBecomeClosedMeshPolygonsWithTheirHeightsAndLevelLines)
{
    const TACTransformation turned{0.0, 1.0, -1.0, 0.0, 5.0, 0.0}; // a quarter turn, then 5 along x
    const GeometryCase cases[] = {
        {"three points", "", Path3D{{0, 0, 1}, {10, 0, 2}, {0, 10, 3}}, {}, {}, {{0, 0}, {10, 0}, {0, 10}}, {1, 2, 3},
            {}, kDefaultSkirtLevel},
        {"project offset", "0,0,5\n100,50,7\n", {}, {10, 20}, {}, {{-10, -20}, {-10, 30}, {90, 30}, {90, -20}},
            {0, 0, 0, 0}, {{-10, -20, 5}, {90, 30, 7}}, kDefaultSkirtLevel},
        {"lowest point 0.5", "0,0,0.5\n10,10,2\n", {}, {}, {}, {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, {0, 0, 0, 0},
            {{0, 0, 0.5}, {10, 10, 2}}, 0.5},
        {"lowest point 3.0", "0,0,3\n10,10,4\n", {}, {}, {}, {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, {0, 0, 0, 0},
            {{0, 0, 3}, {10, 10, 4}}, kDefaultSkirtLevel},
        {"placed", "", Path3D{{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {}, turned, {{5, 0}, {5, 10}, {-5, 0}}, {0, 0, 0},
            {}, kDefaultSkirtLevel},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.name);
        Project().Environment().offset = c.offset;
        GeoMesh mesh;
        if (!c.file.empty())
            Loaded(mesh, c.file);
        if (!c.outline.empty())
            mesh.SetOutline(c.outline);
        const std::size_t before = Meshes().size();
        ASSERT_EQ(Create(mesh, nullptr, c.placed), NoError);
        ASSERT_EQ(Meshes().size(), before + 1);
        const HostProject::ProjectElement& made = *Meshes().back();
        const Int32 n = static_cast<Int32>(c.contour.size());
        EXPECT_EQ(made.record.header.layer, 1);
        EXPECT_EQ(made.record.mesh.coordCount, n + 1);
        EXPECT_EQ(made.record.mesh.skirt, 1);
        EXPECT_EQ(made.record.mesh.level, 0.0);
        EXPECT_DOUBLE_EQ(made.record.mesh.skirtLevel, c.skirtLevel);
        ASSERT_EQ(made.contours.size(), 1u);
        EXPECT_EQ(made.contours[0], c.contour);
        EXPECT_EQ(made.heights[0], c.heights);
        const std::vector<Int32>& ids = made.drawingContent.vertexIds;
        ASSERT_EQ(ids.size(), static_cast<std::size_t>(n) + 2);
        EXPECT_EQ(ids.front(), n);
        EXPECT_EQ(ids.back(), 1);
        std::vector<Host::Coord3> levels;
        for (const std::vector<Host::Coord3>& line : made.levelLines) {
            EXPECT_EQ(line.size(), 1u);
            levels.insert(levels.end(), line.begin(), line.end());
        }
        EXPECT_EQ(levels, c.levels);
        // The model dump carries the heights and level lines, and reads back to them.
        const Json::Value dump = HostProject::ElementToJson(made);
        EXPECT_EQ(dump.isMember("levelLines"), !c.levels.empty());
        const HostProject::ProjectElement back = HostProject::ElementFromJson(dump);
        EXPECT_EQ(back.heights, made.heights);
        EXPECT_EQ(back.levelLines, made.levelLines);
    }
    EXPECT_EQ(UndoSteps(), std::vector<std::string>(std::size(cases), "Create mesh"));
    EXPECT_THAT(LogLines("Undoable session: Create mesh"), testing::SizeIs(std::size(cases)));
    EXPECT_THAT(LogLines("Undoable session end, 0, 0"), testing::SizeIs(std::size(cases)));
}

TEST_F(MeshTest, TooFewOrNonFinitePointsAreRefusedWithoutAnUndoStep)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Path3D outlines[] = {
        Path3D{{0, 0, 0}, {10, 0, 0}},
        Path3D{{0, 0, 0}, {10, 0, nan}, {0, 10, 0}},
        Path3D{{0, 0, 0}, {std::numeric_limits<double>::infinity(), 0, 0}, {0, 10, 0}},
    };
    for (const Path3D& outline : outlines) {
        GeoMesh mesh;
        mesh.SetOutline(outline);
        EXPECT_EQ(Create(mesh), APIERR_BADPARS);
    }
    EXPECT_TRUE(Meshes().empty());
    EXPECT_TRUE(UndoSteps().empty());
    EXPECT_THAT(LogLines("CACDocumentCreator Error: CreateMesh failed to create with APIERR_BADPARS"),
        testing::SizeIs(3));
}

TEST_F(MeshTest, RefusedDefaultsAreAnsweredAsTheyAreAfterTheRetry)
{
    Project().Environment().failingCalls.insert("ACAPI_Element_GetDefaults");
    GeoMesh mesh;
    EXPECT_EQ(Create(Loaded(mesh, "0,0,1\n10,10,2\n")), APIERR_GENERAL);
    EXPECT_THAT(Project().Catalogue().calls, testing::Contains("ACAPI_Element_GetDefaults 10").Times(2));
    EXPECT_TRUE(UndoSteps().empty());
    EXPECT_THAT(LogLines("CACDocumentCreator Error: CreateMesh failed to create with APIERR_GENERAL"),
        testing::SizeIs(1));
}

class MeshPiecesTest : public MeshTest {
protected:
    // A square whose corners 1 to 4 stand at heights 1 to 4.
    int CreateSquare()
    {
        GeoMesh mesh;
        mesh.SetOutline(Path3D{{0, 0, 1}, {10, 0, 2}, {10, 10, 3}, {0, 10, 4}});
        return Create(mesh);
    }
};

TEST_F(MeshPiecesTest, PiecesTakeHeightsByAncestorElseFromTheNearestOutlineVertex)
{
    Project().Drawing().forcedIrregular = 1;
    // (5, 5) lies as far from every corner: the first corner's height; (6, 9) is nearest to corner 3.
    Project().Drawing().scriptedPieces = {{{{0, 0}, {10, 0}, {5, 5}, {0, 0}}, {{10, 10}, {6, 9}, {0, 10}, {10, 10}}}};
    Project().Drawing().scriptedAncestry = {{{1, 2, 0, 1}, {3, 0, 4, 3}}};
    ASSERT_EQ(CreateSquare(), NoError);
    ASSERT_EQ(Meshes().size(), 2u);
    EXPECT_EQ(Meshes()[0]->heights[0], (std::vector<double>{1, 2, 1}));
    EXPECT_EQ(Meshes()[1]->heights[0], (std::vector<double>{3, 3, 4}));
    EXPECT_EQ(Meshes()[1]->record.mesh.coordCount, 4);
    EXPECT_THAT(DrawingCalls(), testing::Contains("REPO 1 0"));
    EXPECT_THAT(DrawingCalls(), testing::Contains("DRPL"));
    EXPECT_EQ(UndoSteps(), std::vector<std::string>{"Create mesh"});
}

TEST_F(MeshPiecesTest, AFailingPieceIsReportedAndSkipped)
{
    Project().Drawing().forcedIrregular = 1;
    // Two points make no mesh.
    Project().Drawing().scriptedPieces = {{{{0, 0}, {10, 0}}, {{0, 0}, {10, 0}, {10, 10}, {0, 0}}}};
    ASSERT_EQ(CreateSquare(), NoError);
    ASSERT_EQ(Meshes().size(), 1u);
    EXPECT_EQ(Meshes()[0]->contours[0], (std::vector<Host::Coord>{{0, 0}, {10, 0}, {10, 10}}));
    EXPECT_THAT(DebugLines("ACAPI_Element_Create (mesh) pieces: APIERR_BADPARS"), testing::SizeIs(1));
}

TEST_F(MeshPiecesTest, NoPieceOrAFailedRegularisationGivesIrregularPolygon)
{
    // Each attempt, the first and the retry, is irregular and gives no piece.
    Project().Drawing().forcedIrregular = 2;
    Project().Drawing().scriptedPieces = {{}, {}};
    GeoMesh mesh;
    EXPECT_EQ(Create(Loaded(mesh, "0,0,1\n10,10,2\n")), APIERR_IRREGULARPOLY);
    EXPECT_TRUE(Meshes().empty());
    // An attempt that made nothing is still one step.
    EXPECT_EQ(UndoSteps(), (std::vector<std::string>{"Create mesh", "Create mesh"}));
    EXPECT_THAT(LogLines("CACDocumentCreator Error: CreateMesh failed to create with APIERR_IRREGULARPOLY"),
        testing::SizeIs(1));

    Project().Drawing().forcedIrregular = 2;
    Project().Environment().failingCalls.insert("REPO");
    EXPECT_EQ(Create(mesh), APIERR_IRREGULARPOLY);
    EXPECT_THAT(DebugLines("ACAPI_Element_Create (mesh) regularize: APIERR_GENERAL"), testing::SizeIs(2));
}

TEST_F(MeshTest, AFirstFailureRetriesWithThePointFileSorted)
{
    Project().Drawing().forcedIrregular = 1;
    Project().Drawing().scriptedPieces = {{}};
    GeoMesh mesh;
    Loaded(mesh, "5,5,1\n0,0,2\n");
    mesh.SetBase(100, 200, 0, 0);
    ASSERT_EQ(Create(mesh), NoError);
    ASSERT_EQ(Meshes().size(), 1u);
    // The sorted file puts "0,0,2" first.
    ASSERT_EQ(Meshes()[0]->levelLines.size(), 2u);
    EXPECT_EQ(Meshes()[0]->levelLines[0][0], (Host::Coord3{0, 0, 2}));
    EXPECT_EQ(UndoSteps(), (std::vector<std::string>{"Create mesh", "Create mesh"}));
    EXPECT_TRUE(LogLines("CreateMesh failed").empty());
    // The retried mesh keeps its base, so its terrain position is stored.
    EXPECT_THAT(DebugLines("FakeBase KXC1 answered 0"), testing::SizeIs(1));
}

TEST_F(MeshTest, ARefusedUndoStepThrowsWithoutARetry)
{
    Project().Environment().failingCalls.insert("ACAPI_CallUndoableCommand");
    GeoMesh mesh;
    mesh.SetOutline(Path3D{{0, 0, 0}, {10, 0, 0}, {0, 10, 0}});
    EXPECT_THROW(Create(mesh), KXException);
    EXPECT_TRUE(Meshes().empty());
    EXPECT_THAT(LogLines("Undoable session: Create mesh"), testing::SizeIs(1));
    EXPECT_THAT(LogLines("Undoable session end, 0, " + std::to_string(APIERR_COMMANDFAILED)), testing::SizeIs(1));
}

} // namespace
