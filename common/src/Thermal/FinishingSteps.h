#pragma once
// The steps that finish a conversion: blocks of one material that touch face to
// face with the same cross-section are merged; boundary boxes are snapped, split at
// block edges and thinned out to those on the outer surface of the material, on no
// cut plane and with a complete condition set; shapes whose boxes overlap are
// marked in the report; the model is moved so that the box around its blocks is
// centred on the origin. All box arithmetic is on integer ten-thousandths.
// Internal to the library.
#include <cstdint>
#include <vector>

#include "Thermal/GeometryConvertorInput.h"

namespace Thermal {

// A cut plane in the output system, in ten-thousandths, with a unit normal.
struct FixedPlane {
    Point3DKX a;
    Point3DKX normal;
};

// A and B touch face to face across the axis with the same extent on the other two.
bool AreAdjacent(const FixedAABB& a, const FixedAABB& b, int axis);

// Merges adjacent blocks of one material id until no pair is left; the first
// block of a pair keeps its members and takes the union of both boxes.
void MergeBlocks(std::vector<Block3D>& blocks);
// The same result as MergeBlocks by plain scans that restart after every merge.
void MergeBlocksByScans(std::vector<Block3D>& blocks);

void SnapBoundaries(std::vector<Boundary3D>& list, int64_t tolerance);
void SplitBoundariesAtBlocks(std::vector<Boundary3D>& list, const std::vector<Block3D>& blocks);
// The pieces of the box split at the block's edges across its plane; one piece or
// none when the block does not cut it.
std::vector<Boundary3D> SplitAtBlock(const Boundary3D& box, const FixedAABB& block);
void DropBoundariesBetweenBlocks(std::vector<Boundary3D>& list, const std::vector<Block3D>& blocks);
void DropContainedBoundaries(std::vector<Boundary3D>& list);
void DropBoundariesOnCutPlanes(std::vector<Boundary3D>& list, const std::vector<FixedPlane>& planes);
void DropBoundariesWithoutConditions(
    std::vector<Boundary3D>& list, const std::vector<ThermalConditions>& sets, bool internal);
// The six steps above, each for the inside and then the outside boundaries.
void RefineBoundaries(GeometryConvertorInput& model, int64_t tolerance, const std::vector<FixedPlane>& cutPlanes);
// Marks every pair of working copies whose boxes overlap (touching is not
// overlapping) in the report entries of their source shapes.
void MarkCollisions(GeometryConvertorInput& model, const std::vector<Shape3DPAux>& copies);
// Moves blocks and boundaries so that the box around the blocks is centred.
void CentreModel(GeometryConvertorInput& model);

} // namespace Thermal
