// GeometryConvertor::Compute: from building shapes to blocks, boundary boxes and a
// report entry per shape.
#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include "Diagnostics/exceptions.h"
#include "Thermal/GeometryConvertor.h"
#include "Thermal/GeometryConvertorInput.h"
#include "support/ThermalShapes.h"

namespace {

using korvex::test::Box;
using korvex::test::CompleteSide;
using korvex::test::Prism;
using korvex::test::Turned;

using Corner = std::array<int64_t, 3>;

// Sizes do not change when the model is centred, so tests can compare them without knowing where
// the centre fell.
Corner Extent(const FixedAABB& box)
{
    return {box.max[0] - box.min[0], box.max[1] - box.min[1], box.max[2] - box.min[2]};
}

// Name and conductivity follow from the id, so a block shows which material it was given: id 2
// must arrive as "M2" with 0.2.
ThermalMaterial Material(int32_t id)
{
    ThermalMaterial material;
    material.id = id;
    material.name = "M" + std::to_string(id);
    material.thermal_conductivity = 0.1 * id;
    return material;
}

// The outside normal decides more than the facing: it makes the shape a wall or a slab, and it
// sets which end of the layers is the outer one.
Shape3DP Wall(const Point3DKX& min, const Point3DKX& max, const Point3DKX& outside)
{
    Shape3DP shape = Box(min, max);
    shape.outside_normal = outside;
    return shape;
}

// A wall from x 0 (outside) to 0.185 with three layers and conditions on both sides.
GeometryConvertorInput ThreeLayerWall()
{
    GeometryConvertorInput model;
    Shape3DP wall = Wall({0, 0, 0}, {0.185, 1, 2.5}, {-1, 0, 0});
    // Layers are listed from the outside in. The thicknesses 0.02, 0.15 and 0.015 add up to the
    // wall's 0.185, so the slices fill it exactly.
    wall.layers = {{0.02, 1}, {0.15, 2}, {0.015, 3}};
    wall.has_conditions = true;
    model.shapes.push_back(wall);
    model.materials = {Material(1), Material(2), Material(3)};
    // The only set, at index 0, which is the number the boundary boxes of this wall carry in their
    // material field.
    model.sandwich_properties.push_back({CompleteSide(), CompleteSide()});
    return model;
}

TEST(GeometryConvertorCompute, OneBoxIsCentredOnTheOrigin)
{
    struct Case {
        const char* why;
        Point3DKX outside;
        int32_t perpendicular;
    };
    // The same box is used twice and only the outside normal changes, so a difference in the
    // result can come from nothing else.
    const Case cases[] = {{"a wall faces sideways", {1, 0, 0}, PerpendicularAsWall},
        {"a slab faces up", {0, 0, 1}, PerpendicularAsSlab}};
    for (const Case& c : cases) {
        GeometryConvertorInput model;
        model.shapes.push_back(Wall({0, 0, 0}, {2, 1, 3}, c.outside));
        GeometryConvertor::Compute(model);
        ASSERT_EQ(model.report.size(), 1u);
        const ShapeReport& entry = model.report[0];
        EXPECT_EQ(entry.conversion_result, ConversionOk) << c.why;
        EXPECT_EQ(entry.cut_state, CutNone) << c.why;
        EXPECT_EQ(entry.perpendicular, c.perpendicular) << c.why;
        EXPECT_EQ(entry.deviation, 0.0) << c.why;
        EXPECT_EQ(entry.collision, NotColliding) << c.why;
        ASSERT_EQ(model.blocks.size(), 1u) << c.why;
        const Block3D& block = model.blocks[0];
        // The shape has no layers, so its block has no material.
        EXPECT_EQ(block.material_id, -1);
        EXPECT_EQ(block.emissivity1, 0.9);
        // x stays, the vertical becomes the second axis, the third is minus y.
        EXPECT_EQ(block.min, (Corner{-10000, -15000, -5000})) << c.why;
        // One unit of length becomes 10000 integer units. The box of 2 by 1 by 3 is thus 20000
        // wide, 30000 along the second axis and 10000 along the third, and centring puts half of
        // each on either side of 0.
        EXPECT_EQ(block.max, (Corner{10000, 15000, 5000})) << c.why;
    }
}

TEST(GeometryConvertorCompute, TurnedBoxIsTurnedBackIntoTheAxes)
{
    GeometryConvertorInput model;
    // At 30 degrees the corners are no round numbers, yet the sizes below must match to the unit,
    // so rounding to integers has to absorb the error of turning the shape back.
    Shape3DP box = Turned(Wall({0, 0, 0}, {2, 1, 3}, {0, -1, 0}), 30);
    model.shapes.push_back(box);
    GeometryConvertor::Compute(model);
    EXPECT_EQ(model.report[0].conversion_result, ConversionOk);
    ASSERT_EQ(model.blocks.size(), 1u);
    EXPECT_EQ(Extent(model.blocks[0]), (Corner{20000, 30000, 10000}));
}

TEST(GeometryConvertorCompute, SceneAngleTieGoesToTheSmallerAngle)
{
    GeometryConvertorInput model;
    model.shapes.push_back(Wall({0, 0, 0}, {1, 1, 1}, {1, 0, 0}));
    // One shape stands at 0 degrees and one at 45, so neither angle has a majority. The scene
    // takes 0, and the second shape is reported as 45 off and gives no block.
    model.shapes.push_back(Turned(Wall({5, 0, 0}, {6, 1, 1}, {1, 0, 0}), 45));
    GeometryConvertor::Compute(model);
    EXPECT_EQ(model.report[0].conversion_result, ConversionOk);
    EXPECT_EQ(model.report[1].conversion_result, ConversionNotPerpendicularWithScene);
    EXPECT_NEAR(model.report[1].deviation, 45.0, 1e-9);
    EXPECT_EQ(model.blocks.size(), 1u);
}

TEST(GeometryConvertorCompute, ShapesOutsideThePerpendicularSystem)
{
    GeometryConvertorInput model;
    // The edge from (3, 0) to (2, 1) turns by 135 degrees from the edge before it, which is the 3
    // pi / 4 expected below. This deviation is in radians, while the one against the scene angle
    // is in degrees.
    Shape3DP slanted = Prism({{0, 0}, {3, 0}, {2, 1}, {0, 1}}, 0, 1);
    slanted.outside_normal = {0, -1, 0};
    model.shapes.push_back(slanted);
    // This box has square corners, but its outside normal leans between sideways and up. It gets
    // its own perpendicular state and the same conversion result as the slanted prism.
    model.shapes.push_back(Wall({0, 5, 0}, {1, 6, 1}, {1, 0, 0.5}));
    GeometryConvertor::Compute(model);
    EXPECT_EQ(model.report[0].perpendicular, NotPerpendicular);
    EXPECT_EQ(model.report[0].conversion_result, ConversionNotPerpendicular);
    EXPECT_NEAR(model.report[0].deviation, 3 * std::numbers::pi / 4, 1e-9) << "radians of the first failing pair";
    EXPECT_EQ(model.report[1].perpendicular, NotInPerpendicularSystem);
    EXPECT_EQ(model.report[1].conversion_result, ConversionNotPerpendicular);
    EXPECT_TRUE(model.blocks.empty());
}

TEST(GeometryConvertorCompute, CutPlanes)
{
    GeometryConvertorInput model;
    model.shapes.push_back(Wall({0, 0, 0}, {1, 1, 1}, {1, 0, 0}));
    model.shapes.push_back(Wall({3, 0, 0}, {4, 1, 1}, {1, 0, 0}));
    model.shapes.push_back(Wall({5, 0, 0}, {6, 1, 1}, {1, 0, 0}));
    // The normal points to the side that is cut away, so what lies beyond x 3.5 goes.
    model.cut_planes.emplace_back(Point3DKX{3.5, 0, 0}, Point3DKX{1, 0, 0});
    GeometryConvertor::Compute(model);
    // CutPartially does not prove that the plane touched the shape: this one ends at x 1, well
    // short of 3.5, and keeps its full size.
    EXPECT_EQ(model.report[0].cut_state, CutPartially) << "missed on its kept side";
    EXPECT_EQ(model.report[0].conversion_result, ConversionOk);
    EXPECT_EQ(model.report[1].cut_state, CutPartially);
    EXPECT_EQ(model.report[2].cut_state, CutOut);
    EXPECT_EQ(model.report[2].conversion_result, ConversionCutOut);
    ASSERT_EQ(model.blocks.size(), 2u);
    // The second wall runs from x 3 to 4 and is kept up to 3.5, which leaves 0.5, or 5000 units.
    // The shape that is cut out adds no block, so this is the last one.
    EXPECT_EQ(Extent(model.blocks[1])[0], 5000) << "the half behind the plane";
}

TEST(GeometryConvertorCompute, ThreeLayerWall)
{
    GeometryConvertorInput model = ThreeLayerWall();
    GeometryConvertor::Compute(model);
    ASSERT_EQ(model.blocks.size(), 3u);
    // Blocks come in the reverse of the layer order: the last layer, material 3, is the slice
    // farthest from the outside face.
    EXPECT_EQ(model.blocks[0].material_id, 3) << "innermost slice first";
    EXPECT_EQ(model.blocks[1].material_id, 2);
    EXPECT_EQ(model.blocks[2].material_id, 1);
    EXPECT_EQ(model.blocks[0].material_name, "M3");
    EXPECT_DOUBLE_EQ(model.blocks[1].lambda, 0.2);
    // 0.015 times 10000, and likewise 1500 and 200 for the other two layers.
    EXPECT_EQ(Extent(model.blocks[0])[0], 150);
    EXPECT_EQ(Extent(model.blocks[1])[0], 1500);
    EXPECT_EQ(Extent(model.blocks[2])[0], 200);
    ASSERT_EQ(model.inside_boundaries.size(), 1u);
    ASSERT_EQ(model.outside_boundaries.size(), 1u);
    const Boundary3D& inside = model.inside_boundaries[0];
    const Boundary3D& outside = model.outside_boundaries[0];
    EXPECT_EQ(inside.PlaneAxis(), 1);
    // The outside is toward minus x, so the inside box lies at the upper x end of the innermost
    // block and the outside box at the lower x end of the outermost.
    EXPECT_EQ(inside.min[0], model.blocks[0].max[0]);
    EXPECT_EQ(outside.min[0], model.blocks[2].min[0]);
    // The second axis is the vertical one, so this is the wall height of 2.5.
    EXPECT_EQ(Extent(inside)[1], 25000);
    EXPECT_EQ(inside.material, 0);
}

TEST(GeometryConvertorCompute, InvertedConditionsExchangeTheSides)
{
    GeometryConvertorInput model = ThreeLayerWall();
    model.shapes[0].inverted_conditions = true;
    GeometryConvertor::Compute(model);
    ASSERT_EQ(model.inside_boundaries.size(), 1u);
    ASSERT_EQ(model.outside_boundaries.size(), 1u);
    // Compared with the plain wall, the two boxes have changed lists: the outside one now lies on
    // the first block and the inside one on the last.
    EXPECT_EQ(model.outside_boundaries[0].min[0], model.blocks[0].max[0]);
    EXPECT_EQ(model.inside_boundaries[0].min[0], model.blocks[2].min[0]);
}

TEST(GeometryConvertorCompute, LShapedPrismIsCutIntoBoxes)
{
    GeometryConvertorInput model;
    // The outline covers three unit squares of a 2 by 2 grid, with the one from (1, 1) to (2, 2)
    // left out. Two of the boxes share a full face and become one block.
    Shape3DP l = Prism({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 0, 1);
    l.outside_normal = {0, 0, 1};
    model.shapes.push_back(l);
    GeometryConvertor::Compute(model);
    ASSERT_EQ(model.blocks.size(), 2u) << "three boxes, two of them merged";
    int64_t volume = 0;
    for (const Block3D& block : model.blocks) {
        const Corner e = Extent(block);
        // Each extent is a multiple of 10000, so dividing by 100 loses nothing, and a unit cube
        // counts 100 * 100 * 100. The sum shows that merging neither lost nor doubled any volume.
        volume += e[0] / 100 * (e[1] / 100) * (e[2] / 100);
    }
    EXPECT_EQ(volume, 3 * 100 * 100 * 100);
}

TEST(GeometryConvertorCompute, SixFacesWithATriangleOrAHoleGiveNoBlocks)
{
    Shape3DP triangle = Wall({0, 0, 0}, {1, 1, 1}, {1, 0, 0});
    // Still six faces, but one now has three corners, so the face count alone must not make the
    // shape pass for a box.
    triangle.faces[1].outline.pop_back();
    Shape3DP holed = Wall({0, 0, 0}, {1, 1, 1}, {1, 0, 0});
    holed.faces[1].holes.push_back(Path3D{{0.2, 0.2, 1}, {0.2, 0.4, 1}, {0.4, 0.4, 1}, {0.4, 0.2, 1}});
    for (const Shape3DP& shape : {triangle, holed}) {
        GeometryConvertorInput model;
        model.shapes.push_back(shape);
        GeometryConvertor::Compute(model);
        EXPECT_TRUE(model.blocks.empty());
        // ConversionOk does not promise blocks: code that reads the report has to cope with a
        // shape that converted and left none.
        EXPECT_EQ(model.report[0].conversion_result, ConversionOk);
    }
}

TEST(GeometryConvertorCompute, BoundaryFacesOfATurnedBuilding)
{
    for (const double degrees : {0.0, 30.0}) {
        GeometryConvertorInput model;
        Shape3DP wall = Turned(Wall({0, 0, 0}, {0.3, 2, 2.5}, {-1, 0, 0}), degrees);
        wall.has_conditions = true;
        // Side 2 + 3 runs from (0, 2) to (0, 0): the face at x = 0 that faces outside.
        wall.boundary_faces = {{5, false}, {-1, true}, {99, true}};
        model.shapes.push_back(wall);
        model.sandwich_properties.push_back({CompleteSide(), CompleteSide()});
        GeometryConvertor::Compute(model);
        ASSERT_EQ(model.blocks.size(), 1u) << degrees;
        ASSERT_EQ(model.outside_boundaries.size(), 1u) << degrees;
        EXPECT_TRUE(model.inside_boundaries.empty()) << "out-of-range face indices are skipped; " << degrees;
        const Boundary3D& face = model.outside_boundaries[0];
        EXPECT_EQ(face.PlaneAxis(), 1) << degrees;
        // The face that was at x 0 must still lie on the lower x end of the block, also when the
        // building was turned by 30 degrees.
        EXPECT_EQ(face.min[0], model.blocks[0].min[0]) << degrees;
    }
}

TEST(GeometryConvertorCompute, OverlappingShapesAreMarked)
{
    GeometryConvertorInput model;
    model.shapes.push_back(Wall({0, 0, 0}, {2, 2, 1}, {1, 0, 0}));
    model.shapes.push_back(Wall({1, 1, 0}, {3, 3, 1}, {1, 0, 0}));
    // Overlaps both shapes before it, which also overlap each other between 1 and 2, so each of
    // the three collides with two others.
    model.shapes.push_back(Wall({0.5, 0.5, 0}, {2.5, 2.5, 1}, {1, 0, 0}));
    model.shapes.push_back(Wall({10, 0, 0}, {11, 1, 1}, {1, 0, 0}));
    // Shares the plane x 11 with the shape before it, without any common volume.
    model.shapes.push_back(Wall({11, 0, 0}, {12, 1, 1}, {1, 0, 0}));
    GeometryConvertor::Compute(model);
    EXPECT_EQ(model.report[0].collision, CollidingMultiple);
    EXPECT_EQ(model.report[1].collision, CollidingMultiple);
    EXPECT_EQ(model.report[2].collision, CollidingMultiple);
    EXPECT_EQ(model.report[3].collision, NotColliding) << "touching is not colliding";
    EXPECT_EQ(model.report[4].collision, NotColliding);
}

TEST(GeometryConvertorCompute, NoShapesStillFinishesWhatTheModelHolds)
{
    GeometryConvertorInput model;
    Block3D block;
    block.min = {0, 0, 0};
    // Already in integer units: a block the model brings along is not scaled. Its centre is 1, so
    // 0 to 2 becomes -1 to 1.
    block.max = {2, 2, 2};
    model.blocks.push_back(block);
    GeometryConvertor::Compute(model);
    EXPECT_TRUE(model.report.empty());
    EXPECT_EQ(model.blocks[0].min, (Corner{-1, -1, -1}));
}

TEST(GeometryConvertorCompute, ShapeWithoutPointsGivesNothing)
{
    // Its wall box stays empty, whose corners are no coordinates at all.
    GeometryConvertorInput model;
    Shape3DP empty;
    // Two faces without a single corner. Conditions and layers are set as well, so that the steps
    // for boundaries and slices have something to work on and must still produce nothing.
    empty.faces.resize(2);
    empty.outside_normal = {1, 0, 0};
    empty.has_conditions = true;
    empty.layers = {{0.1, 1}, {0.2, 2}};
    model.shapes.push_back(empty);
    GeometryConvertor::Compute(model);
    EXPECT_EQ(model.report[0].conversion_result, ConversionOk);
    EXPECT_TRUE(model.blocks.empty());
    EXPECT_TRUE(model.inside_boundaries.empty());
}

TEST(GeometryConvertorCompute, ComputingTwiceAddsASecondSet)
{
    GeometryConvertorInput model;
    model.shapes.push_back(Wall({0, 0, 0}, {1, 1, 1}, {1, 0, 0}));
    model.shapes.push_back(Wall({3, 0, 0}, {4, 1, 1}, {1, 0, 0}));
    GeometryConvertor::Compute(model);
    GeometryConvertor::Compute(model);
    // The report is built anew on each run and keeps one entry per shape, but blocks are added to
    // those already there: 2 and 2 make 4. For a fresh result the model must come in without the
    // earlier blocks.
    EXPECT_EQ(model.report.size(), 2u);
    EXPECT_EQ(model.blocks.size(), 4u);
}

TEST(GeometryConvertorCompute, CoordinatesBeyondTheRangeAreRefusedBeforeAnyChange)
{
    // The limit is tighter than the integer type: -2e11 times 10000 is -2e15, which an int64_t
    // could hold, and it is refused all the same. NaN compares false with everything, so a range
    // check must be written so that it fails for it too.
    for (const double bad : {1e300, std::numeric_limits<double>::infinity(), std::nan(""), -2e11}) {
        GeometryConvertorInput model;
        model.shapes.push_back(Wall({0, 0, 0}, {1, 1, 1}, {1, 0, 0}));
        // One bad coordinate in one corner is enough to refuse the whole model.
        model.shapes[0].faces[0].outline[0].x = bad;
        EXPECT_THROW(GeometryConvertor::Compute(model), KXError) << bad;
        // The check comes before the first report entry is written, so a caller that catches the
        // error finds no half-filled report.
        EXPECT_TRUE(model.report.empty());
    }
}

} // namespace
