/*
 * Merges touching blocks, thins out the boundary boxes, marks colliding shapes and centres the
 * model. RefineBoundaries takes both boundary lists through its steps in place, and later steps
 * build on earlier ones: only after splitting is a piece either within a block's extent or outside
 * it, which the count in DropBoundariesBetweenBlocks needs. The dropping steps share DropWhere,
 * which keeps the list order. Block and boundary coordinates are integers, so touching and
 * containment are exact comparisons. CentreModel moves blocks and boundaries but no cut planes, so
 * boundaries have to be refined before it.
 */
#include "Thermal/FinishingSteps.h"

#include <algorithm>
#include <array>
#include <deque>
#include <limits>
#include <map>
#include <set>

#include "Thermal/ShapeKernel.h"
#include "Thermal/ThermalGeometry.h"

namespace Thermal {

namespace {

// Removes every element for whose position drop says so, keeping the order of the
// others. Drop is asked in list order and may look at the elements after the one
// it is asked about, which are still in place then.
template <typename List, typename Drop>
void DropWhere(List& list, Drop drop)
{
    // kept never passes i, so an element only moves to a place already asked about. Dropping
    // position 1 of four moves 2 to 1 and 3 to 2 and cuts the list to three.
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (drop(i))
            continue;
        if (kept != i)
            list[kept] = std::move(list[i]);
        ++kept;
    }
    list.resize(kept);
}

void Unite(FixedAABB& into, const FixedAABB& other)
{
    for (int axis = 0; axis < 3; ++axis) {
        into.min[axis] = std::min(into.min[axis], other.min[axis]);
        into.max[axis] = std::max(into.max[axis], other.max[axis]);
    }
}

bool CanMerge(const Block3D& a, const Block3D& b)
{
    // A block that is flat on an axis can count as adjacent to itself, so the caller has to rule
    // out equal positions first.
    return a.material_id == b.material_id
        && (AreAdjacent(a, b, 0) || AreAdjacent(a, b, 1) || AreAdjacent(a, b, 2));
}

// Splits every box of the list that value crosses strictly on the axis: the lower
// part stays in place, the upper part goes to the end.
void SplitListAt(std::vector<Boundary3D>& pieces, int axis, int64_t value)
{
    // The count is taken before the loop because an upper part starts at value and cannot be
    // crossed by it again. Boxes are reached by index since push_back may move the storage.
    const size_t count = pieces.size();
    for (size_t i = 0; i < count; ++i) {
        if (pieces[i].min[axis] < value && value < pieces[i].max[axis]) {
            Boundary3D upper = pieces[i];
            upper.min[axis] = value;
            pieces[i].max[axis] = value;
            pieces.push_back(upper);
        }
    }
}

bool WithinOnOtherAxes(const FixedAABB& inner, const FixedAABB& outer, int planeAxis)
{
    for (int axis = 0; axis < 3; ++axis) {
        if (axis != planeAxis && (inner.min[axis] < outer.min[axis] || inner.max[axis] > outer.max[axis]))
            return false;
    }
    return true;
}

// Blocks by material, axis, cross-section across the axis and the coordinate of
// their lower and upper face on it: the partners of a block that MergeBlocks looks
// for are found in a few look-ups instead of a scan.
class BlockFaceIndex {
public:
    explicit BlockFaceIndex(const std::vector<Block3D>& blocks)
        : m_blocks(blocks)
    {
        for (size_t i = 0; i < blocks.size(); ++i)
            Add(i);
    }

    void Add(size_t i) { ForEachKey(i, [&](const Key& key) { m_faces[key].insert(i); }); }
    // The keys are computed from the block's present box, so a block must be removed before its
    // box changes and added again afterwards. It has to be in the index, as found is used
    // unchecked.
    void Remove(size_t i)
    {
        ForEachKey(i, [&](const Key& key) {
            auto found = m_faces.find(key);
            found->second.erase(i);
            if (found->second.empty())
                m_faces.erase(found);
        });
    }
    // The blocks adjacent to block i with its material, in list order.
    std::vector<size_t> Partners(size_t i) const
    {
        std::vector<size_t> partners;
        const Block3D& block = m_blocks[i];
        for (int axis = 0; axis < 3; ++axis) {
            // A partner's lower face lies where this block's upper face is, and the other way
            // round. A block from 0 to 10 on x asks for lower faces at 10 with its own y and z
            // extents and so finds one from 10 to 20.
            Collect(MakeKey(block, axis, kLower, block.max[axis]), i, partners);
            Collect(MakeKey(block, axis, kUpper, block.min[axis]), i, partners);
        }
        // Flat blocks can turn up under several keys, hence unique. The ascending order lets
        // MergeBlocks take the same first partner as a scan would.
        std::sort(partners.begin(), partners.end());
        partners.erase(std::unique(partners.begin(), partners.end()), partners.end());
        return partners;
    }

private:
    // material, axis, face side, face coordinate, then the other two axes' extents.
    using Key = std::array<int64_t, 8>;
    static constexpr int64_t kLower = 0;
    static constexpr int64_t kUpper = 1;

    static Key MakeKey(const Block3D& block, int axis, int64_t side, int64_t coordinate)
    {
        const int b = (axis + 1) % 3;
        const int d = (axis + 2) % 3;
        // The key holds all that CanMerge compares, so a look-up replaces both the material and
        // the adjacency test.
        return {block.material_id, axis, side, coordinate, block.min[b], block.max[b], block.min[d], block.max[d]};
    }

    template <typename Visit>
    void ForEachKey(size_t i, Visit visit) const
    {
        const Block3D& block = m_blocks[i];
        for (int axis = 0; axis < 3; ++axis) {
            visit(MakeKey(block, axis, kLower, block.min[axis]));
            visit(MakeKey(block, axis, kUpper, block.max[axis]));
        }
    }

    void Collect(const Key& key, size_t self, std::vector<size_t>& partners) const
    {
        const auto found = m_faces.find(key);
        if (found == m_faces.end())
            return;
        for (const size_t other : found->second) {
            if (other != self)
                partners.push_back(other);
        }
    }

    const std::vector<Block3D>& m_blocks;
    std::map<Key, std::set<size_t>> m_faces;
};

template <typename Step>
void ForBothSides(GeometryConvertorInput& model, Step step)
{
    step(model.inside_boundaries, true);
    step(model.outside_boundaries, false);
}

} // namespace

bool AreAdjacent(const FixedAABB& a, const FixedAABB& b, int axis)
{
    if (a.min[axis] != b.max[axis] && a.max[axis] != b.min[axis])
        return false;
    for (int other = 0; other < 3; ++other) {
        if (other != axis && (a.min[other] != b.min[other] || a.max[other] != b.max[other]))
            return false;
    }
    return true;
}

void MergeBlocksByScans(std::vector<Block3D>& blocks)
{
    bool merged = true;
    // Each merge shortens the list by one, so the loop ends. The search starts over after a merge
    // because the larger block may now fit one that was passed before.
    while (merged) {
        merged = false;
        for (size_t i = 0; i < blocks.size() && !merged; ++i) {
            for (size_t j = 0; j < blocks.size(); ++j) {
                if (j == i || !CanMerge(blocks[i], blocks[j]))
                    continue;
                Unite(blocks[i], blocks[j]);
                blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(j));
                merged = true;
                break;
            }
        }
    }
}

void MergeBlocks(std::vector<Block3D>& blocks)
{
    BlockFaceIndex index(blocks);
    // Every block that may have a partner; the scans merge the first block of the
    // list that has one, with its first partner, so this takes the smallest.
    std::set<size_t> candidates;
    for (size_t i = 0; i < blocks.size(); ++i)
        candidates.insert(i);
    // Merged blocks are only flagged at first: the index and the candidates hold positions, which
    // an erase would shift.
    std::vector<bool> removed(blocks.size(), false);
    while (!candidates.empty()) {
        const size_t i = *candidates.begin();
        const std::vector<size_t> partners = index.Partners(i);
        if (partners.empty()) {
            candidates.erase(candidates.begin());
            continue;
        }
        const size_t j = partners.front();
        index.Remove(i);
        index.Remove(j);
        Unite(blocks[i], blocks[j]);
        removed[j] = true;
        candidates.erase(j);
        index.Add(i);
        // Only block i has changed, so only its partners can have gained one. Take block 0 at x
        // 0..2, y 0..1, block 1 at x 0..1, y 1..2 and block 2 at x 1..2, y 1..2, alike in z and
        // material. Block 0 has no partner at first and is struck off; 1 and 2 merge to x 0..2, y
        // 1..2, which puts 0 back, and as the smallest candidate it takes in block 1 next.
        for (const size_t partner : index.Partners(i))
            candidates.insert(partner);
    }
    size_t kept = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (removed[i])
            continue;
        if (kept != i)
            blocks[kept] = std::move(blocks[i]);
        ++kept;
    }
    blocks.resize(kept);
}

void SnapBoundaries(std::vector<Boundary3D>& list, int64_t tolerance)
{
    for (size_t p = 0; p < list.size(); ++p) {
        Boundary3D& box = list[p];
        const int axis = box.PlaneAxis();
        if (axis == 2)
            continue;
        // Flat in x: the lower end on z snaps; flat in z: the lower end on x.
        const int snapped = axis == 1 ? 2 : 0;
        for (size_t q = 0; q < list.size(); ++q) {
            const int otherAxis = list[q].PlaneAxis();
            if (q == p || otherAxis == 2 || otherAxis == axis)
                continue;
            // The other box's plane axis is the snapped one, so reach is its plane. With a
            // tolerance of 50, a lower end at 1000 moves down to a plane at 970, but not to one at
            // 950 or 1010. The next test starts from the moved end.
            const int64_t reach = list[q].max[snapped];
            if (box.min[snapped] - tolerance < reach && reach < box.min[snapped])
                box.min[snapped] = reach;
        }
    }
}

std::vector<Boundary3D> SplitAtBlock(const Boundary3D& box, const FixedAABB& block)
{
    const int k = box.PlaneIndex();
    const int64_t c = box.min[k];
    const int b = (k + 1) % 3;
    const int d = (k + 2) % 3;
    if (c < block.min[k] || c > block.max[k])
        return {};
    for (const int axis : {b, d}) {
        if (box.max[axis] < block.min[axis] || box.min[axis] > block.max[axis])
            return {};
    }
    // Each cut applies to all pieces so far: a box from 0 to 30 on both axes and a block from 10
    // to 20 give three strips, then nine pieces, the middle one with the block's own extent.
    std::vector<Boundary3D> pieces{box};
    for (const auto& [axis, value] : {std::pair{b, block.min[b]}, std::pair{b, block.max[b]},
             std::pair{d, block.min[d]}, std::pair{d, block.max[d]}}) {
        if (box.min[axis] < value && value < box.max[axis])
            SplitListAt(pieces, axis, value);
    }
    return pieces;
}

void SplitBoundariesAtBlocks(std::vector<Boundary3D>& list, const std::vector<Block3D>& blocks)
{
    // A box that a block splits gives way to its pieces at the end of the list, and
    // the box after it is examined next: the list ends up holding the unsplit boxes
    // in the order they were examined, which a queue gives without moving the list.
    std::deque<Boundary3D> waiting(list.begin(), list.end());
    list.clear();
    while (!waiting.empty()) {
        Boundary3D box = std::move(waiting.front());
        waiting.pop_front();
        bool split = false;
        for (const Block3D& block : blocks) {
            std::vector<Boundary3D> pieces = SplitAtBlock(box, block);
            if (pieces.size() < 2)
                continue;
            // The pieces are tested against every block again. They end at this block's edges, so
            // it cannot cut them a second time and the queue runs empty.
            waiting.insert(waiting.end(), pieces.begin(), pieces.end());
            split = true;
            break;
        }
        if (!split)
            list.push_back(std::move(box));
    }
}

void DropBoundariesBetweenBlocks(std::vector<Boundary3D>& list, const std::vector<Block3D>& blocks)
{
    DropWhere(list, [&](size_t i) {
        int sum = 0;
        for (const Block3D& block : blocks) {
            sum += list[i].Overlaps(block);
            // A box on the faces of two blocks adds up to 1 + 1, and one inside a block gives 2 at
            // once. One on the face of a single block stays at 1 and is kept, as is one at 0.
            if (sum > 1)
                return true;
        }
        return false;
    });
}

void DropContainedBoundaries(std::vector<Boundary3D>& list)
{
    // Only boxes in one plane can contain each other: each box is compared with the
    // later boxes of its plane.
    std::map<std::pair<int, int64_t>, std::vector<size_t>> planes;
    for (size_t i = 0; i < list.size(); ++i)
        planes[{list[i].PlaneIndex(), list[i].PlaneCoordinate()}].push_back(i);
    DropWhere(list, [&](size_t i) {
        const Boundary3D& box = list[i];
        const int axis = box.PlaneIndex();
        const std::vector<size_t>& samePlane = planes[{axis, box.PlaneCoordinate()}];
        // samePlane is ascending, as upper_bound needs, because it was filled in list order.
        // DropWhere has not yet moved the boxes after i, so their stored positions still hold. Of
        // several equal boxes the last one stays.
        for (auto q = std::upper_bound(samePlane.begin(), samePlane.end(), i); q != samePlane.end(); ++q) {
            if (WithinOnOtherAxes(box, list[*q], axis))
                return true;
        }
        return false;
    });
}

void DropBoundariesOnCutPlanes(std::vector<Boundary3D>& list, const std::vector<FixedPlane>& planes)
{
    DropWhere(list, [&](size_t i) {
        return std::any_of(planes.begin(), planes.end(),
            [&](const FixedPlane& plane) { return list[i].LiesInPlane(plane.a, plane.normal); });
    });
}

void DropBoundariesWithoutConditions(
    std::vector<Boundary3D>& list, const std::vector<ThermalConditions>& sets, bool internal)
{
    DropWhere(list, [&](size_t i) {
        const int32_t index = list[i].material;
        // This covers -1, the value of a box read without a material. The sign is tested before
        // the cast, which would turn it into a huge position.
        if (index < 0 || static_cast<size_t>(index) >= sets.size())
            return true;
        const ThermalConditions& set = sets[static_cast<size_t>(index)];
        return !(internal ? set.internal : set.external).IsComplete();
    });
}

void RefineBoundaries(GeometryConvertorInput& model, int64_t tolerance, const std::vector<FixedPlane>& cutPlanes)
{
    // Snapping comes before the split because it lengthens boxes, and a lengthened box may reach
    // across a block's edge.
    ForBothSides(model, [&](std::vector<Boundary3D>& list, bool) { SnapBoundaries(list, tolerance); });
    ForBothSides(model, [&](std::vector<Boundary3D>& list, bool) { SplitBoundariesAtBlocks(list, model.blocks); });
    ForBothSides(model, [&](std::vector<Boundary3D>& list, bool) { DropBoundariesBetweenBlocks(list, model.blocks); });
    ForBothSides(model, [&](std::vector<Boundary3D>& list, bool) { DropContainedBoundaries(list); });
    ForBothSides(model, [&](std::vector<Boundary3D>& list, bool) { DropBoundariesOnCutPlanes(list, cutPlanes); });
    ForBothSides(model, [&](std::vector<Boundary3D>& list, bool internal) {
        DropBoundariesWithoutConditions(list, model.sandwich_properties, internal);
    });
}

void MarkCollisions(GeometryConvertorInput& model, const std::vector<Shape3DPAux>& copies)
{
    if (copies.size() < 2)
        return;
    std::vector<AABB> boxes;
    boxes.reserve(copies.size());
    for (const Shape3DPAux& copy : copies)
        boxes.push_back(GetBounds(copy));
    auto advance = [&](int32_t source) {
        // A copy whose source has no report entry is passed over.
        if (source < 0 || static_cast<size_t>(source) >= model.report.size())
            return;
        int32_t& collision = model.report[static_cast<size_t>(source)].collision;
        collision = collision == NotColliding ? CollidingOnce : CollidingMultiple;
    };
    for (size_t i = 0; i < boxes.size(); ++i) {
        const AABB& a = boxes[i];
        // A minimum above the maximum means empty bounds, which collide with nothing.
        if (a.minX > a.maxX)
            continue;
        for (size_t k = i + 1; k < boxes.size(); ++k) {
            const AABB& b = boxes[k];
            if (b.minX > b.maxX)
                continue;
            // The boxes must share at least about kT1 on each axis: with a ending at 5 and b
            // starting at 5, b.minX <= 5 - kT1 fails.
            const bool collide = b.maxX >= a.minX + kT1 && b.minX <= a.maxX - kT1 && b.maxY >= a.minY + kT1
                && b.minY <= a.maxY - kT1 && b.maxZ >= a.minZ + kT1 && b.minZ <= a.maxZ - kT1;
            if (collide) {
                advance(copies[i].source_index);
                advance(copies[k].source_index);
            }
        }
    }
}

void CentreModel(GeometryConvertorInput& model)
{
    FixedAABB bounds;
    for (const Block3D& block : model.blocks)
        Unite(bounds, block);
    std::array<int64_t, 3> shift{0, 0, 0};
    // Without blocks the shift stays zero and the boundaries keep their place.
    if (!model.blocks.empty()) {
        // The halving truncates, so the centre can be off by half a unit: 1000 to 4001 is shifted
        // by -2500 and becomes -1500 to 1501. One whole-number shift for blocks and boundaries
        // keeps boxes exactly on block faces.
        for (int axis = 0; axis < 3; ++axis)
            shift[axis] = -((bounds.min[axis] + bounds.max[axis]) / 2);
    }
    auto move = [&](FixedAABB& box) {
        for (int axis = 0; axis < 3; ++axis) {
            box.min[axis] += shift[axis];
            box.max[axis] += shift[axis];
        }
    };
    for (Block3D& block : model.blocks)
        move(block);
    for (Boundary3D& box : model.outside_boundaries)
        move(box);
    for (Boundary3D& box : model.inside_boundaries)
        move(box);
}

} // namespace Thermal
