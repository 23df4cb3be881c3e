// The finishing steps of a conversion: block merging, boundary refinement and
// centring, on integer boxes.
#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "Thermal/FinishingSteps.h"
#include "support/ThermalShapes.h"

namespace {

using namespace Thermal;
using Corner = std::array<int64_t, 3>;
using korvex::test::CompleteSide;

// Two blocks made without a material share material 5, so a case about geometry alone is not
// decided by the material.
Block3D MakeBlock(Corner min, Corner max, int32_t material = 5)
{
    Block3D block;
    block.min = min;
    block.max = max;
    block.material_id = material;
    return block;
}

// The set lands in the material field, which for a boundary is an index into the list of
// ThermalConditions. That is why -1, or a number past the end of the list, can stand for a box
// without conditions.
Boundary3D MakeBoundary(Corner min, Corner max, int32_t set = 0)
{
    Boundary3D box;
    box.min = min;
    box.max = max;
    box.material = set;
    return box;
}

TEST(FinishingSteps, BlocksMerge)
{
    struct Case {
        const char* why;
        std::vector<Block3D> blocks;
        size_t expected;
    };
    // In the row of three, the first two blocks, x 0 to 1 and x 2 to 3, do not touch. Only after
    // the first has taken in the third and reaches x 2 can it take in the second, so a merge must
    // look again at blocks it has already passed over.
    const Case cases[] = {
        {"touching face to face with one cross-section",
            {MakeBlock({0, 0, 0}, {1000, 3000, 200}), MakeBlock({1000, 0, 0}, {2500, 3000, 200})}, 1},
        {"one cross-section differs by one",
            {MakeBlock({0, 0, 0}, {1000, 3000, 200}), MakeBlock({1000, 0, 0}, {2500, 3000, 201})}, 2},
        {"three in a row, the middle last",
            {MakeBlock({0, 0, 0}, {1, 1, 1}), MakeBlock({2, 0, 0}, {3, 1, 1}), MakeBlock({1, 0, 0}, {2, 1, 1})}, 1},
        {"another material", {MakeBlock({0, 0, 0}, {1, 1, 1}), MakeBlock({1, 0, 0}, {2, 1, 1}, 6)}, 2},
        {"no material merges with no material",
            {MakeBlock({0, 0, 0}, {1, 1, 1}, -1), MakeBlock({0, 0, 1}, {1, 1, 2}, -1)}, 1},
    };
    for (const Case& c : cases) {
        std::vector<Block3D> blocks = c.blocks;
        MergeBlocks(blocks);
        EXPECT_EQ(blocks.size(), c.expected) << c.why;
        // Both functions edit their list in place, so each gets its own copy of the case.
        std::vector<Block3D> scanned = c.blocks;
        MergeBlocksByScans(scanned);
        // Stops here on a difference, as the loop below indexes both lists with the size of one.
        ASSERT_EQ(scanned.size(), blocks.size()) << c.why;
        for (size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(blocks[i].min, scanned[i].min) << c.why;
            EXPECT_EQ(blocks[i].max, scanned[i].max) << c.why;
        }
    }
    // The merged block stays at index 0 and spans both: x 0 to 1000 and 1000 to 2500 become 0 to
    // 2500.
    std::vector<Block3D> pair = {MakeBlock({0, 0, 0}, {1000, 3000, 200}), MakeBlock({1000, 0, 0}, {2500, 3000, 200})};
    MergeBlocks(pair);
    EXPECT_EQ(pair[0].max, (Corner{2500, 3000, 200}));
}

TEST(FinishingSteps, IndexedMergeGivesWhatThePlainScansGive)
{
    // Grids of cells with two materials, some cells missing and some doubled in
    // height, in shuffled order: merges chain along every axis.
    std::mt19937 random(7);
    // The generator is seeded once and runs on through the rounds, so each round draws a new grid,
    // and the round number in the message tells which one failed.
    for (int round = 0; round < 40; ++round) {
        std::vector<Block3D> blocks;
        for (int64_t x = 0; x < 5; ++x) {
            for (int64_t y = 0; y < 4; ++y) {
                for (int64_t z = 0; z < 3; ++z) {
                    // Gaps in the grid stop a chain of merges, which leaves blocks of uneven
                    // length behind.
                    if (random() % 7 == 0)
                        continue;
                    // Cells start 2 apart in y. With height 2, the cell at y 1 spans 2 to 4 and
                    // touches the next one, while with height 1 it ends at 3 and cannot merge
                    // along y.
                    const int64_t height = random() % 5 == 0 ? 2 : 1;
                    blocks.push_back(MakeBlock({x, y * 2, z}, {x + 1, y * 2 + height, z + 1},
                        static_cast<int32_t>(random() % 2)));
                }
            }
        }
        std::shuffle(blocks.begin(), blocks.end(), random);
        std::vector<Block3D> scanned = blocks;
        MergeBlocks(blocks);
        MergeBlocksByScans(scanned);
        ASSERT_EQ(blocks.size(), scanned.size()) << round;
        // Compared index by index, not as sets: the two merges must also agree on the order of the
        // surviving blocks.
        for (size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(blocks[i].min, scanned[i].min) << round;
            EXPECT_EQ(blocks[i].max, scanned[i].max) << round;
            EXPECT_EQ(blocks[i].material_id, scanned[i].material_id) << round;
        }
    }
}

TEST(FinishingSteps, BoundaryOverTwoBlocksIsSplitAtTheirEdge)
{
    // The materials differ because MergeBlocks would join two such blocks of one material, and
    // there would be no edge at y 1000 to split at.
    const std::vector<Block3D> blocks = {MakeBlock({0, 0, 0}, {100, 1000, 50}), MakeBlock({0, 1000, 0}, {100, 3000, 50}, 6)};
    std::vector<Boundary3D> list = {MakeBoundary({0, 0, 0}, {0, 3000, 50})};
    // The box at x 0 spans y 0 to 3000 and becomes 0 to 1000 and 1000 to 3000, in that order.
    SplitBoundariesAtBlocks(list, blocks);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].max[1], 1000);
    EXPECT_EQ(list[1].min[1], 1000);
    // The later steps must leave both pieces alone: no block lies on the other side of x 0, and
    // neither piece contains the other.
    DropBoundariesBetweenBlocks(list, blocks);
    DropContainedBoundaries(list);
    EXPECT_EQ(list.size(), 2u) << "each lies on the free face of one block";
}

TEST(FinishingSteps, BoundaryBetweenTwoBlocksIsDropped)
{
    const std::vector<Block3D> blocks = {MakeBlock({0, 0, 0}, {100, 10, 10}), MakeBlock({100, 0, 0}, {200, 10, 10})};
    // The box at x 100 lies on a face of both blocks, the one at x 50 is inside the first block,
    // and the one at x 0 touches a single block from outside.
    std::vector<Boundary3D> list = {MakeBoundary({100, 0, 0}, {100, 10, 10}), MakeBoundary({0, 0, 0}, {0, 10, 10}),
        MakeBoundary({50, 0, 0}, {50, 10, 10})};
    DropBoundariesBetweenBlocks(list, blocks);
    ASSERT_EQ(list.size(), 1u) << "the interface and the box inside a block go";
    EXPECT_EQ(list[0].min[0], 0);
}

TEST(FinishingSteps, OfTwoIdenticalBoxesTheSecondStays)
{
    std::vector<Boundary3D> list = {MakeBoundary({0, 0, 0}, {0, 10, 10}, 1), MakeBoundary({0, 0, 0}, {0, 10, 10}, 2),
        MakeBoundary({0, 0, 0}, {0, 5, 5}, 3)};
    // A box goes when a later one contains it. The first is dropped for its equal twin behind it,
    // while the small third box has only earlier boxes around it. List order therefore decides
    // which condition set survives.
    DropContainedBoundaries(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].material, 2);
    EXPECT_EQ(list[1].material, 3) << "contained in an earlier box: stays";
}

TEST(FinishingSteps, BoundariesWithoutCompleteConditionsAreDropped)
{
    BoundaryConditions withoutU = CompleteSide();
    withoutU.conditions.erase("U");
    // The first member of a set is the inside, the second the outside.
    const std::vector<ThermalConditions> sets = {{CompleteSide(), CompleteSide()}, {withoutU, CompleteSide()}};
    std::vector<Boundary3D> list = {MakeBoundary({0, 0, 0}, {0, 1, 1}, 0), MakeBoundary({0, 0, 0}, {0, 1, 1}, 1),
        MakeBoundary({0, 0, 0}, {0, 1, 1}, 2), MakeBoundary({0, 0, 0}, {0, 1, 1}, -1)};
    std::vector<Boundary3D> outside = list;
    // The flag picks the side that is checked: true for inside, false for outside. Set 1 is
    // complete outside, so the second call keeps the boxes with index 0 and 1.
    DropBoundariesWithoutConditions(list, sets, true);
    ASSERT_EQ(list.size(), 1u) << "index 1 lacks \"U\" inside; 2 and -1 point at no set";
    EXPECT_EQ(list[0].material, 0);
    DropBoundariesWithoutConditions(outside, sets, false);
    EXPECT_EQ(outside.size(), 2u);
}

TEST(FinishingSteps, SnapMovesTheLowerEndOnly)
{
    // Flat in x from z 100, and a box flat in z that reaches z 95.
    std::vector<Boundary3D> list = {MakeBoundary({0, 0, 100}, {0, 10, 200}), MakeBoundary({-50, 0, 95}, {0, 10, 95})};
    // The lower z end is 5 away from the flat box at 95, within the tolerance of 10, and moves
    // onto it. The far list below has a gap of 20.
    SnapBoundaries(list, 10);
    EXPECT_EQ(list[0].min[2], 95);
    EXPECT_EQ(list[0].max[2], 200);
    std::vector<Boundary3D> far = {MakeBoundary({0, 0, 100}, {0, 10, 200}), MakeBoundary({-50, 0, 80}, {0, 10, 80})};
    SnapBoundaries(far, 10);
    EXPECT_EQ(far[0].min[2], 100) << "beyond the tolerance";
}

TEST(FinishingSteps, BoundariesOnCutPlanesAreDropped)
{
    std::vector<Boundary3D> list = {MakeBoundary({500, 0, 0}, {500, 10, 10}), MakeBoundary({0, 0, 0}, {0, 10, 10})};
    // The plane is given by a point and a normal. The first box lies wholly in x 500 and goes.
    DropBoundariesOnCutPlanes(list, {{{500, 3, 3}, {-1, 0, 0}}});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].min[0], 0);
}

TEST(FinishingSteps, CentringHalvesTowardZero)
{
    GeometryConvertorInput model;
    model.blocks.push_back(MakeBlock({0, 0, 0}, {3, 4, -2}));
    model.blocks.back().min[2] = -5;
    model.inside_boundaries.push_back(MakeBoundary({0, 0, 0}, {0, 4, 1}));
    // The blocks span 0 to 3, 0 to 4 and -5 to -2. The sums 3, 4 and -7 halve toward zero to 1, 2
    // and -3, and this centre is subtracted: z -5 becomes -2. Rounding down would give -4 instead.
    // The boundary does not count for the centre but moves with it, so its z 0 becomes 3.
    CentreModel(model);
    EXPECT_EQ(model.blocks[0].min, (Corner{-1, -2, -2}));
    EXPECT_EQ(model.blocks[0].max, (Corner{2, 2, 1}));
    EXPECT_EQ(model.inside_boundaries[0].min, (Corner{-1, -2, 3}));
}

TEST(FinishingSteps, BoxTests)
{
    const Block3D block = MakeBlock({0, 0, 0}, {10, 10, 10});
    // Overlaps tells three cases apart: 1 on a face of the block, 2 inside it, 0 otherwise.
    EXPECT_EQ(MakeBoundary({0, 2, 2}, {0, 5, 5}).Overlaps(block), 1);
    EXPECT_EQ(MakeBoundary({5, 2, 2}, {5, 5, 5}).Overlaps(block), 2);
    EXPECT_EQ(MakeBoundary({11, 2, 2}, {11, 5, 5}).Overlaps(block), 0);
    // Reaching past the block, here to y 15, counts as no overlap at all, which is why boundaries
    // are split at block edges before they are tested against blocks.
    EXPECT_EQ(MakeBoundary({5, 2, 2}, {5, 15, 5}).Overlaps(block), 0);
    EXPECT_EQ(MakeBoundary({0, 0, 0}, {5, 0, 5}).PlaneAxis(), 2);
    // A box with extent along all three axes gives 3, so that value alone does not prove the box
    // flat.
    EXPECT_EQ(MakeBoundary({0, 0, 0}, {5, 5, 5}).PlaneAxis(), 3);
    // AreAdjacent counts axes from 0, so 1 is y here, whereas PlaneAxis above gives 2 for y.
    EXPECT_TRUE(AreAdjacent(block, MakeBlock({0, 10, 0}, {10, 20, 10}), 1));
    EXPECT_FALSE(AreAdjacent(block, MakeBlock({0, 10, 0}, {10, 20, 10}), 0));
}

} // namespace
