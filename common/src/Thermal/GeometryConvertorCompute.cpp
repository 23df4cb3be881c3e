// GeometryConvertor::Compute: cut planes, perpendicularity and scene tests, the
// turn into the output system, slicing into layer blocks and boundary boxes, then
// the finishing steps.
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <utility>

#include "Diagnostics/exceptions.h"
#include "Thermal/FinishingSteps.h"
#include "Thermal/GeometryConvertor.h"
#include "Thermal/GeometryConvertorInput.h"
#include "Thermal/ShapeConversion.h"
#include "Thermal/ShapeKernel.h"
#include "Thermal/ThermalGeometry.h"

namespace Thermal {

namespace {

using WorkingList = std::vector<Shape3DPAux>;

// The bound keeps later sums within 64 bits: 1e11 units are 1e15 ten-thousandths, against a limit
// of about 9.2e18. A value of exactly 1e11 passes.
void RequireCoordinate(double value)
{
    // The finiteness test is needed on its own, because a NaN compares false with the bound and
    // would slip through.
    if (!std::isfinite(value) || std::fabs(value) > FixedAABB::kLargestCoordinate)
        throw KXError("A coordinate of the model is not a finite number within 1e11 units");
}

void RequirePoint(const Point3DKX& point)
{
    RequireCoordinate(point.x);
    RequireCoordinate(point.y);
    RequireCoordinate(point.z);
}

// Covers what later enters plane and corner arithmetic. A layer thickness is held to the same
// bound as a coordinate, since ConvertCopy adds thicknesses to a corner to place its planes. The
// model is only read here, so a throw leaves it as it was.
void RequireConvertibleModel(const GeometryConvertorInput& model)
{
    for (const Shape3DP& shape : model.shapes) {
        for (const Poly3D& face : shape.faces) {
            RequirePoint(face.normal);
            for (const Point3DKX& point : face.outline)
                RequirePoint(point);
            for (const Path3D& hole : face.holes) {
                for (const Point3DKX& point : hole)
                    RequirePoint(point);
            }
        }
        RequirePoint(shape.outside_normal);
        for (const ShapeLayer& layer : shape.layers)
            RequireCoordinate(layer.thickness);
    }
    for (const CutPlane& plane : model.cut_planes) {
        RequirePoint(plane.a);
        RequirePoint(plane.normal);
    }
}

// The material values that the model carries into its blocks and the thermal-bridge
// program's model must be finite numbers: a value that is not a number or
// infinite would be written as "nan" or "inf", which the program cannot read.
void RequireFiniteValues(const GeometryConvertorInput& model)
{
    // Does not return, so the first bad value found is the one reported: materials first, then
    // blocks, then condition sets.
    const auto refuse = [](const std::string& what) {
        throw KXError((what + " is not a finite number").c_str());
    };
    for (const ThermalMaterial& material : model.materials) {
        if (const char* name = material.FirstNonFiniteValue())
            refuse(std::string("The value ") + name + " of material \"" + material.name + "\"");
    }
    for (const Block3D& block : model.blocks) {
        if (const char* name = block.FirstNonFiniteValue())
            refuse(std::string("The value ") + name + " of a block of material \"" + block.material_name + "\"");
    }
    // The index in the message is the position in the list, the same number by which a boundary
    // box names its condition set.
    for (size_t index = 0; index < model.sandwich_properties.size(); ++index) {
        const ThermalConditions& conditions = model.sandwich_properties[index];
        const std::pair<const char*, const BoundaryConditions*> sides[] = {
            {"internal", &conditions.internal}, {"external", &conditions.external}};
        for (const auto& [side, values] : sides) {
            const std::string name = values->FirstNonFiniteValue();
            if (!name.empty())
                refuse(std::string("The ") + side + " condition value " + name + " of composite " + std::to_string(index));
        }
    }
}

// A working copy of the shape with the faces of piece.
Shape3DPAux WithFaces(const Shape3DPAux& copy, Shape3D&& piece)
{
    // Everything but the faces is carried over, so a cut piece keeps its wall, layers, conditions
    // and source_index and still reports to its shape's entry. The edges belonged to the uncut
    // faces and are dropped.
    Shape3DPAux result = copy;
    result.faces = std::move(piece.faces);
    result.edges.clear();
    return result;
}

// The turn about the vertical axis by -angle degrees, as a row-vector matrix.
struct Turn {
    double cosine;
    double sine;

    // The angle is in degrees and is turned back, so a direction at that angle ends on the first
    // axis. For 90 the cosine is about 0 and the sine -1, and Apply takes (0, 1, 5) to (1, 0, 5).
    explicit Turn(double angle)
        : cosine(std::cos(-angle * std::numbers::pi / 180.0))
        , sine(std::sin(-angle * std::numbers::pi / 180.0))
    {
    }
    Point3DKX Apply(const Point3DKX& p) const
    {
        return {p.x * cosine - p.y * sine, p.x * sine + p.y * cosine, p.z};
    }
};

// Input axes to output axes: the vertical becomes the second axis and the third
// points against the input's second.
Point3DKX ExchangeAxes(const Point3DKX& p)
{
    // (1, 2, 3) becomes (1, 3, -2). TurnIntoOutputSystem does the same to the copies with SwapAxes
    // and MirrorAxis; the two must stay in step, or named faces and cut planes no longer meet the
    // blocks.
    return {p.x, p.z, -p.y};
}

// Gives every shape a working copy and a report entry at the shape's own index. The later steps
// cut, turn and erase the copies, while model.shapes stays in input coordinates.
void StartReport(GeometryConvertorInput& model, WorkingList& copies)
{
    model.report.clear();
    for (size_t i = 0; i < model.shapes.size(); ++i) {
        Shape3DPAux copy;
        static_cast<Shape3DP&>(copy) = model.shapes[i];
        copy.source_index = static_cast<int32_t>(i);
        copies.push_back(std::move(copy));
        ShapeReport entry;
        entry.shape_id = static_cast<int32_t>(i);
        model.report.push_back(entry);
    }
}

// Relies on the report keeping the order of the shapes throughout the conversion. Copies cut from
// one shape share an entry, where the last write to a field stands.
ShapeReport& EntryOf(GeometryConvertorInput& model, const Shape3DPAux& copy)
{
    return model.report[static_cast<size_t>(copy.source_index)];
}

// Each plane cuts what the previous ones left, so the survivors lie behind all of them. The parts
// in front are not asked for (the null argument) and are lost. Several pieces of one copy each go
// on as a copy of their own.
void ApplyCutPlanes(GeometryConvertorInput& model, WorkingList& copies)
{
    if (model.cut_planes.empty())
        return;
    for (const CutPlane& cut : model.cut_planes) {
        const Plane plane{cut.a, cut.normal};
        WorkingList kept;
        for (const Shape3DPAux& copy : copies) {
            std::vector<Shape3D> pieces;
            SplitShapeByPlane(copy, plane, pieces, nullptr);
            ShapeReport& entry = EntryOf(model, copy);
            // Set before it is known whether a piece survives. The loop after the cuts takes it
            // back for each shape that still has a copy, so only shapes with none left stay
            // CutOut.
            entry.cut_state = CutOut;
            entry.conversion_result = ConversionCutOut;
            for (Shape3D& piece : pieces)
                kept.push_back(WithFaces(copy, std::move(piece)));
        }
        copies = std::move(kept);
    }
    for (const Shape3DPAux& copy : copies) {
        ShapeReport& entry = EntryOf(model, copy);
        if (entry.cut_state == CutOut) {
            entry.cut_state = CutPartially;
            entry.conversion_result = ConversionOk;
        }
    }
}

// A copy that fails the test leaves the list here, and its report entry is then the only trace of
// why it gave no blocks.
void KeepPerpendicular(GeometryConvertorInput& model, WorkingList& copies)
{
    std::erase_if(copies, [&](const Shape3DPAux& copy) {
        ShapeReport& entry = EntryOf(model, copy);
        if (IsPerpendicular(copy, entry.deviation))
            return false;
        entry.perpendicular = NotPerpendicular;
        entry.conversion_result = ConversionNotPerpendicular;
        return true;
    });
}

// The outside normal decides: without a vertical part it is a wall, without a horizontal part a
// slab, and a slanted one drops the copy. The wall test comes first, so a normal with all parts
// below kT1 counts as a wall. Survivors get their rotation in degrees, which KeepSceneAligned
// needs.
void ClassifyWallsAndSlabs(GeometryConvertorInput& model, WorkingList& copies)
{
    std::erase_if(copies, [&](Shape3DPAux& copy) {
        ShapeReport& entry = EntryOf(model, copy);
        IsPerpendicular(copy, entry.deviation);
        const Point3DKX& n = copy.outside_normal;
        if (std::fabs(n.z) < kT1) {
            entry.perpendicular = PerpendicularAsWall;
        } else if (std::fabs(n.x) < kT1 && std::fabs(n.y) < kT1) {
            entry.perpendicular = PerpendicularAsSlab;
        } else {
            entry.perpendicular = NotInPerpendicularSystem;
            entry.conversion_result = ConversionNotPerpendicular;
            return true;
        }
        copy.rotation = GetRotation(copy) * 180.0 / std::numbers::pi;
        return false;
    });
}

// A single turn is applied to the whole scene and blocks are parallel to the axes, so copies must
// stand at the scene angle or a quarter turn from it. Rotations of 5 and 95 degrees agree, both
// being 5 modulo 90.
double KeepSceneAligned(GeometryConvertorInput& model, WorkingList& copies)
{
    std::vector<double> rotations;
    for (const Shape3DPAux& copy : copies)
        rotations.push_back(copy.rotation);
    const double angle = FindSceneAngle(rotations);
    std::erase_if(copies, [&](const Shape3DPAux& copy) {
        if (AngleDistanceModulo(copy.rotation, angle, 90.0) <= kT2)
            return false;
        ShapeReport& entry = EntryOf(model, copy);
        entry.conversion_result = ConversionNotPerpendicularWithScene;
        // The plain difference, not reduced modulo 90 as in the test above: a rotation of 100
        // against an angle of 5 records 95.
        entry.deviation = std::fabs(copy.rotation - angle);
        return true;
    });
    return angle;
}

// Turns every copy into the output system; the boxes of each wall grow by its
// copies' bounds.
std::map<int32_t, AABB> TurnIntoOutputSystem(WorkingList& copies, double angle)
{
    const Turn turn(angle);
    // The same turn as Turn::Apply: the first row is where (1, 0, 0) goes, the second where (0, 1,
    // 0) goes.
    const double matrix[3][3] = {{turn.cosine, turn.sine, 0.0}, {-turn.sine, turn.cosine, 0.0}, {0.0, 0.0, 1.0}};
    std::map<int32_t, AABB> walls;
    for (Shape3DPAux& copy : copies) {
        copy.Transform(matrix);
        NormalizeShape(copy);
        copy.SwapAxes(1, 2);
        copy.MirrorAxis(2);
        const AABB bounds = GetBounds(copy);
        // Copies with the same wall_id share one box, so ConvertCopy measures layers from the
        // faces of the whole wall, not of a single piece.
        AABB& wall = walls[copy.wall_id];
        // A copy without points has its minimum above its maximum and must not stretch the wall.
        if (bounds.minX <= bounds.maxX) {
            wall.AddPoint({bounds.minX, bounds.minY, bounds.minZ}, 0.0);
            wall.AddPoint({bounds.maxX, bounds.maxY, bounds.maxZ}, 0.0);
        }
    }
    return walls;
}

// Each piece becomes one block that fills its bounds, so callers pass pieces already split into
// boxes. Without a material the block keeps its default values.
void AddBlocks(GeometryConvertorInput& model, const std::vector<Shape3D>& pieces, const ThermalMaterial* material)
{
    for (const Shape3D& piece : pieces) {
        const AABB bounds = GetBounds(piece);
        if (bounds.minX > bounds.maxX)
            continue;
        Block3D block;
        static_cast<FixedAABB&>(block) = FixedAABB(bounds);
        if (material != nullptr) {
            block.material_id = material->id;
            block.material_name = material->name;
            block.lambda = material->thermal_conductivity;
            block.mju = material->vapour_resistance;
            block.emissivity1 = material->emissivity1;
            block.emissivity2 = material->emissivity2;
            block.density = material->density;
            block.sd = material->sd;
            block.r = material->r;
            block.cp = material->heat_capacity;
            block.color = material->material_color;
        }
        model.blocks.push_back(std::move(block));
    }
}

// Gives each piece a flat box at the coordinate, with the piece's own extents on the other two
// axes. RoundToFixed rounds as the block corners are rounded, so a boundary and a block face at
// the same value meet exactly. The index, stored as material, selects the condition set in the XML
// export.
void AddBoundaries(const std::vector<Shape3D>& pieces, double coordinate, int axis, std::vector<Boundary3D>& list,
    int32_t index)
{
    // With no pieces the coordinate is never rounded and so cannot raise an error.
    if (pieces.empty())
        return;
    const int64_t plane = RoundToFixed(coordinate);
    for (const Shape3D& piece : pieces) {
        const AABB bounds = GetBounds(piece);
        if (bounds.minX > bounds.maxX)
            continue;
        Boundary3D box;
        static_cast<FixedAABB&>(box) = FixedAABB(bounds);
        box.min[axis] = plane;
        box.max[axis] = plane;
        box.material = index;
        list.push_back(box);
    }
}

// The box of one face of the block, flat on axis j (minimum side) or j - 3
// (maximum side).
Boundary3D FaceBox(const FixedAABB& block, int j)
{
    // For example, j = 1 flattens the box to its minimum on the second axis and j = 4 to its
    // maximum on that same axis.
    Boundary3D face;
    face.min = block.min;
    face.max = block.max;
    face.material = 0;
    if (j < 3)
        face.max[j] = face.min[j];
    else
        face.min[j - 3] = face.max[j - 3];
    return face;
}

struct ConversionState {
    // Refers to the map held by Compute, which must outlive this state.
    std::map<int32_t, AABB>& walls;
    double angle = 0.0;
    // Largest layer thickness noted so far, in length units; Compute scales it for
    // RefineBoundaries.
    double maxT = 0.0;
};

// The face boundaries of a copy whose shape names its boundary faces: every face
// box of its blocks that lies in the plane of a named face.
void AddFaceBoundaries(GeometryConvertorInput& model, const Shape3DPAux& copy, size_t firstBlock, double angle)
{
    // Face indices count the faces of the shape as given, while the copy's faces have been cut and
    // turned. The original is therefore read, and its planes are brought into the output system
    // here.
    const Shape3DP& source = model.shapes[static_cast<size_t>(copy.source_index)];
    const Turn turn(angle);
    struct FacePlane {
        Point3DKX a;
        Point3DKX normal;
        bool isInternal;
    };
    std::vector<FacePlane> planes;
    for (const BoundaryFace& named : source.boundary_faces) {
        // An index outside the face list is passed over without an error, as is a face without an
        // outline.
        if (named.face_index < 0 || static_cast<size_t>(named.face_index) >= source.faces.size())
            continue;
        const Poly3D& face = source.faces[static_cast<size_t>(named.face_index)];
        if (face.outline.empty())
            continue;
        planes.push_back({ExchangeAxes(turn.Apply(face.outline.front())) * kFixedScale,
            ExchangeAxes(turn.Apply(Unit(face.normal))), named.is_internal});
    }
    const size_t blockCount = model.blocks.size();
    // The blocks from firstBlock on are the ones this copy produced, which holds only until
    // MergeBlocks runs.
    for (size_t b = firstBlock; b < blockCount; ++b) {
        for (int j = 0; j < 6; ++j) {
            const Boundary3D face = FaceBox(model.blocks[b], j);
            for (const FacePlane& plane : planes) {
                if (!face.LiesInPlane(plane.a, plane.normal))
                    continue;
                int axis = 0;
                if (std::fabs(plane.normal.y) > std::fabs(plane.normal.x))
                    axis = 1;
                if (std::fabs(plane.normal.z) > std::fabs(plane.normal.x))
                    axis = 2;
                Boundary3D box;
                box.min = model.blocks[b].min;
                box.max = model.blocks[b].max;
                if (j < 3)
                    box.max[axis] = box.min[axis];
                else
                    box.min[axis] = box.max[axis];
                // An internal face goes to the inside list and an external one to the outside
                // list; inverted conditions exchange the two.
                box.material = copy.conditions_id;
                (copy.inverted_conditions == plane.isInternal ? model.outside_boundaries : model.inside_boundaries)
                    .push_back(box);
            }
        }
    }
}

// Parts behind the plane are returned and parts in front are appended to slice, which is not
// cleared first.
std::vector<Shape3D> Split(const std::vector<Shape3D>& pieces, const Plane& plane, std::vector<Shape3D>& slice)
{
    std::vector<Shape3D> outside;
    for (const Shape3D& piece : pieces) {
        std::vector<Shape3D> behind;
        std::vector<Shape3D> front;
        SplitShapeByPlane(piece, plane, behind, &front);
        outside.insert(outside.end(), behind.begin(), behind.end());
        slice.insert(slice.end(), front.begin(), front.end());
    }
    return outside;
}

// Layers run from the outermost (index 0) to the innermost (last) and are cut off from the inside.
// With normal (1, 0, 0), a wall from x 0 to 0.5 and thicknesses 0.1, 0.3, 0.1, the planes stand at
// 0.1 and 0.4: the last layer gets 0 to 0.1, the middle one 0.1 to 0.4, and layer 0 the rest.
void ConvertCopy(GeometryConvertorInput& model, const Shape3DPAux& copy, ConversionState& state)
{
    const size_t firstBlock = model.blocks.size();
    std::vector<Boundary3D>* inner = &model.inside_boundaries;
    std::vector<Boundary3D>* outer = &model.outside_boundaries;
    if (copy.inverted_conditions)
        std::swap(inner, outer);
    std::vector<Shape3D> pieces = IsSimpleBox(copy) ? std::vector<Shape3D>{copy} : SplitIntoBoxes(copy);

    const AABB& wall = state.walls[copy.wall_id];
    const Point3DKX n = copy.outside_normal;
    const Point3DKX u = Unit(n);
    const Point3DKX low{wall.minX, wall.minY, wall.minZ};
    const Point3DKX high{wall.maxX, wall.maxY, wall.maxZ};
    // The corner further along the outside normal is the outer one. For normal (0, 0, -1) and z
    // from 0 to 0.3 the products are -0.3 for high and 0 for low, so high is the inner corner.
    const bool lowIsInner = Dot(u, high) > Dot(u, low);
    const Point3DKX innerCorner = lowIsInner ? low : high;
    const Point3DKX outerCorner = lowIsInner ? high : low;
    const int axis = std::fabs(n.z) > std::fabs(n.x) ? 2 : std::fabs(n.y) > std::fabs(n.x) ? 1 : 0;
    const double innerCoord = Component(innerCorner, axis);
    const double outerCoord = Component(outerCorner, axis);
    const bool faceConditions = copy.has_conditions && copy.boundary_faces.empty();

    const std::vector<ShapeLayer>& layers = copy.layers;
    if (layers.size() >= 2) {
        Point3DKX p = innerCorner;
        // Stops at 1 because layer 0 takes whatever is left, so a wall thicker than the sum of its
        // layers shows the difference there.
        for (size_t k = layers.size() - 1; k >= 1; --k) {
            p = p + n * layers[k].thickness;
            std::vector<Shape3D> slice;
            // The plane's normal points inward, which puts the inner side in front and so into the
            // slice.
            pieces = Split(pieces, Plane{p, u * -1.0}, slice);
            AddBlocks(model, slice, model.FindMaterial(layers[k].material_index));
            state.maxT = std::max(state.maxT, layers[k].thickness);
            // Only the innermost slice borders the inside.
            if (k == layers.size() - 1 && faceConditions)
                AddBoundaries(slice, innerCoord, axis, *inner, copy.conditions_id);
        }
    } else if (faceConditions) {
        AddBoundaries(pieces, innerCoord, axis, *inner, copy.conditions_id);
    }
    // A shape without layers asks for id -1 and, unless a material has that id, gets a block with
    // default values.
    AddBlocks(model, pieces, model.FindMaterial(layers.empty() ? -1 : layers.front().material_index));
    if (faceConditions) {
        AddBoundaries(pieces, outerCoord, axis, *outer, copy.conditions_id);
        if (!layers.empty())
            state.maxT = std::max(state.maxT, layers.front().thickness);
    }
    // Must follow the AddBlocks calls, since it works on the blocks they appended.
    if (copy.has_conditions && !copy.boundary_faces.empty())
        AddFaceBoundaries(model, copy, firstBlock, state.angle);
}

// The cut planes in the output system: turned, axes exchanged, in ten-thousandths,
// with unit normals.
std::vector<FixedPlane> CutPlanesInOutputSystem(const std::vector<CutPlane>& cuts, double angle)
{
    // Only the point is scaled to ten-thousandths; the normal keeps length 1, so distances
    // measured with it are in ten-thousandths too.
    const Turn turn(angle);
    std::vector<FixedPlane> planes;
    for (const CutPlane& cut : cuts)
        planes.push_back({ExchangeAxes(turn.Apply(cut.a)) * kFixedScale, Unit(ExchangeAxes(turn.Apply(cut.normal)))});
    return planes;
}

} // namespace

} // namespace Thermal

void GeometryConvertor::Compute(GeometryConvertorInput& model)
{
    using namespace Thermal;
    // Both checks come before StartReport, which clears the old report and is the first step to
    // change the model.
    RequireConvertibleModel(model);
    RequireFiniteValues(model);
    WorkingList copies;
    StartReport(model, copies);
    for (Shape3DPAux& copy : copies)
        NormalizeShape(copy);
    ApplyCutPlanes(model, copies);
    KeepPerpendicular(model, copies);
    ClassifyWallsAndSlabs(model, copies);
    const double angle = KeepSceneAligned(model, copies);
    std::map<int32_t, AABB> walls = TurnIntoOutputSystem(copies, angle);
    ConversionState state{walls, angle, 0.0};
    for (const Shape3DPAux& copy : copies)
        ConvertCopy(model, copy, state);
    // Merging waits until every copy is converted, because AddFaceBoundaries finds a copy's blocks
    // by their position in the list.
    MergeBlocks(model.blocks);
    // The thickness is passed in ten-thousandths with 10 added: a largest layer of 0.25 gives
    // 2510. The planes here and the copies in the next call match the blocks' present coordinates,
    // so both calls stand before CentreModel.
    RefineBoundaries(model, static_cast<int64_t>(state.maxT * kFixedScale + 10.0),
        CutPlanesInOutputSystem(model.cut_planes, angle));
    MarkCollisions(model, copies);
    CentreModel(model);
}
