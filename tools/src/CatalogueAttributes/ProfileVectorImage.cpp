/*
 * Walks the elements a drawing owns and adds each line as a line record and each path as a hatch
 * with a profile block, in document order. A path is first flattened into a polygon whose
 * coordinate list starts with a placeholder, and the path's edge lists are then laid out against
 * those coordinate indexes. Material, fill and building material indexes go through the creator's
 * index maps, so the maps must be filled beforehand. Line types and pens are taken as they stand.
 * A standard exception ends the walk with an error code, and records already added stay in the
 * image.
 */
#include "CatalogueAttributes/ProfileVectorImage.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "Api/ErrorCodes.h"
#include "CatalogueAttributes/ACAttributeCreator.h"
#include "Drawing/CACDocument.h"
#include "Drawing/CACLine.h"
#include "Drawing/CACPath.h"
#include "GS/Blocks.h"
#include "GS/VectorImage.h"
#include "Library/utils.h"

namespace {

// Edge flags of a profile hatch.
constexpr UInt16 kEdgeHasMaterial = 4;
// Set on every edge entry except entry 0, which belongs to the placeholder point.
constexpr UInt16 kEdgeIsReal = 8;
constexpr UInt16 kEdgeIsArc = 2;

// Attributes the line lacks fall back to 0, except the line type, which falls back to 1. The pen
// is the one value taken from the draw attributes instead, and it is 0 when the line has none.
Sy_LinType LineRecord(const CACLine& line)
{
    Sy_LinType record;
    record.drawIndex = static_cast<UInt8>(line.GetIntAttribute("ACdrawIndex", 0));
    record.lineType = static_cast<Int16>(line.GetIntAttribute("ACpattern", 1));
    record.inIndex = line.GetIntAttribute("ACinIndex", 0);
    record.begin = {line.start.x, line.start.y};
    record.end = {line.end.x, line.end.y};
    record.determination = static_cast<Int16>(line.GetIntAttribute("ACdetermine", 0));
    record.profileSpecification = static_cast<Int16>(line.GetIntAttribute("ACspecForProfile", 0));
    record.renovation2D = static_cast<UInt8>(line.GetIntAttribute("AC2dRenovation", 0));
    record.specification3D = static_cast<UInt8>(line.GetIntAttribute("ACspecFor3D", 0));
    record.pen.index = static_cast<Int16>(line.drawAttributes == nullptr ? 0 : line.drawAttributes->pen);
    return record;
}

// The host index of a non-zero catalogue index that the map holds; the value itself otherwise.
Int32 Mapped(const ACAttributeCreator::IndexMap& map, Int32 value)
{
    // 0 means no attribute here and is returned before the lookup, so an entry for 0 in the map
    // could not turn "none" into a real index.
    if (value == 0)
        return value;
    const auto found = map.find(value);
    return found == map.end() ? value : found->second;
}

// -1 stands for "no pen" and gives a default-constructed pen; any other value, 0 included, becomes
// a pen with its second field true.
ExtendedPen OptionalPen(int value)
{
    return value == -1 ? ExtendedPen{} : ExtendedPen{static_cast<Int16>(value), true};
}

// The polygon of a path: a placeholder point first, the contour ends, and one arc
// value per point (without the placeholder's).
struct Polygon {
    // Starts with 0 for the placeholder, so that later entries are the coordinate index of each
    // contour's last point.
    std::vector<UInt32> contourEnds{0};
    std::vector<Host::Coord> coordinates{Host::Coord{}};
    // One shorter than coordinates until AddHatch puts a leading value in: until then the arc of
    // coordinate i is arcs[i - 1].
    std::vector<double> arcs;
    bool closed = false;
};

// Keeps coordinates and arcs growing together and remembers the point in last, which the closing
// step compares with.
void AddPoint(Polygon& polygon, const Host::Coord& point, double arc, Host::Coord& last)
{
    polygon.coordinates.push_back(point);
    polygon.arcs.push_back(arc);
    last = point;
}

// Ends a contour. Contour ends are indexes into coordinates, so they count the placeholder.
void AddClosingSegment(Polygon& polygon, const Host::Coord& point, const Host::Coord& start, Host::Coord& last, double arc)
{
    polygon.closed = true;
    // The closing point adds nothing new here, so the contour ends at the point already stored
    // last. With the placeholder and three points the size is 4 and the end is 3.
    if (point == start || point == last) {
        polygon.contourEnds.push_back(static_cast<UInt32>(polygon.coordinates.size() - 1));
        return;
    }
    // The end is recorded before the start point is appended, so size() is already the index that
    // point will get: with the placeholder and three points the end is 4, and the start is stored
    // again at index 4.
    polygon.contourEnds.push_back(static_cast<UInt32>(polygon.coordinates.size()));
    AddPoint(polygon, start, arc, last);
}

// Flattens all loops of the path into one polygon. A move sets the start its loop closes to, while
// segments of kind 0 are skipped and leave start and last alone.
Polygon BuildPolygon(const CACPath& path)
{
    Polygon polygon;
    Host::Coord start;
    Host::Coord last;
    for (const TACSubPath& loop : path.subpaths)
        for (const TACPathSegment& segment : loop.segments) {
            const Host::Coord point{segment.x, segment.y};
            if (segment.kind == 0)
                continue;
            if (segment.kind == TACPathSegment::EClose) {
                AddClosingSegment(polygon, point, start, last, segment.arcAngle);
                continue;
            }
            if (segment.kind == TACPathSegment::EMove)
                start = point;
            AddPoint(polygon, point, segment.arcAngle, last);
        }
    // A path without any closing segment is marked as open by an x of -1 in the placeholder, and
    // its contourEnds keeps just the leading 0. One closed loop is enough to leave the mark out.
    if (!polygon.closed)
        polygon.coordinates.front().x = -1.0;
    return polygon;
}

// A missing or empty attribute gives an empty list, for which EdgeValue answers 0 at every index.
std::vector<std::string> EdgeList(const CACPath& path, const char* name)
{
    const std::string text = path.GetAttribute(name);
    return text.empty() ? std::vector<std::string>() : CUtils::Split(text, ' ', false, false);
}

// The lists have no entry for the placeholder, so coordinate i reads item i - 1. Testing i == 0
// first keeps the unsigned i - 1 from wrapping round; a list shorter than the polygon gives 0 for
// the remaining edges.
long long EdgeValue(const std::vector<std::string>& list, std::size_t i)
{
    return i == 0 || i - 1 >= list.size() ? 0 : CUtils::ToLongLong(list[i - 1].c_str(), 10, 0);
}

// The profile block: the profile item and one edge entry per coordinate.
GSHandle ProfileBlock(const ACAttributeCreator& creator, const CACPath& path, const Polygon& polygon)
{
    const std::vector<std::string> materials = EdgeList(path, "ACedgeMaterial");
    const std::vector<std::string> lines = EdgeList(path, "ACedgeLine");
    const std::vector<std::string> pens = EdgeList(path, "ACedgePen");
    // Includes the placeholder, so a contour of four stored points gets five edge entries.
    const std::size_t count = polygon.coordinates.size();
    // One block holds the item followed directly by the edge array, which is why the edges are
    // addressed at sizeof(ProfileItem) below. The caller has to dispose of it.
    GSHandle block = GS::NewClearHandle(sizeof(ProfileItem) + count * sizeof(ProfileEdgeData));
    if (block == nullptr)
        throw VectorImageException("no memory for the profile block");
    ProfileItem item(static_cast<Int16>(path.GetIntAttribute("ACcutPen", 1)),
        static_cast<Int16>(path.GetIntAttribute("ACcutType", 1)), path.GetIntAttribute("ACflags", 0));
    item.version = 2;
    std::memcpy(*block, &item, sizeof item);
    auto* edges = reinterpret_cast<ProfileEdgeData*>(*block + sizeof(ProfileItem));
    for (std::size_t i = 0; i < count; ++i) {
        // Surface materials are the only edge values that are mapped; the flag below tests the
        // mapped index.
        const Int32 material = Mapped(creator.materialIndexMap, static_cast<Int32>(EdgeValue(materials, i)));
        const bool arc = i > 0 && i - 1 < polygon.arcs.size() && polygon.arcs[i - 1] != 0.0;
        edges[i].SetPen(static_cast<Int16>(EdgeValue(pens, i)));
        edges[i].SetLineType(static_cast<Int16>(EdgeValue(lines, i)));
        edges[i].SetMaterial(static_cast<Int16>(material));
        // A curved edge with a material gets 4 + 8 + 2 = 14 and a straight one without a material
        // 8. Entry 0 gets 0, because its material reads as 0 and it is never an arc.
        edges[i].SetFlags(static_cast<UInt16>((material != 0 ? kEdgeHasMaterial : 0) | (i != 0 ? kEdgeIsReal : 0) |
                                              (arc ? kEdgeIsArc : 0)));
    }
    return block;
}

void AddHatch(const ACAttributeCreator& creator, const CACPath& path, VectorImage& image)
{
    Polygon polygon = BuildPolygon(path);
    GSHandle block = ProfileBlock(creator, path, polygon);
    // Has to come after ProfileBlock, which reads arcs with the offset of one. From here on arcs
    // and coordinates have the same length and share their indexes.
    polygon.arcs.insert(polygon.arcs.begin(), 0.0);
    HatchTransformation transformation;
    transformation.global = true;
    try {
        // The coordinate count passed along leaves the placeholder out, although the vector still
        // contains it. The arcs are handed over only when the path itself counts arcs; otherwise
        // the pointer is null.
        image.AddHatchWhole(path.GetIntAttribute("ACcontVis", 1) != 0, ExtendedPen{static_cast<Int16>(path.GetIntAttribute("ACcontPen", 1))},
            static_cast<Int16>(path.GetIntAttribute("ACcontLine", 1)),
            static_cast<Int16>(Mapped(creator.buildingMaterialIndexMap, path.GetIntAttribute("ACbuildingMaterial", 1))),
            static_cast<Int16>(Mapped(creator.fillIndexMap, path.GetIntAttribute("ACfill", 1))),
            OptionalPen(path.GetIntAttribute("ACfillFgPen", -1)), OptionalPen(path.GetIntAttribute("ACfillBkgPen", -1)), 1, 6,
            API_Guid{}, transformation, static_cast<Int32>(path.subpaths.size()), polygon.contourEnds, polygon.coordinates,
            path.arcCount > 0 ? &polygon.arcs : nullptr, static_cast<Int32>(polygon.coordinates.size() - 1), PlaneEquation{},
            0, 0, block, 0, 0);
    } catch (...) {
        // The block is still owned here when the call throws, so it is freed before the exception
        // goes on to BuildProfileVectorImage.
        GS::DisposeHandle(block);
        throw;
    }
    GS::DisposeHandle(block);
}

} // namespace

// Elements that are neither lines nor paths are passed over without an error, and so are null
// entries, since dynamic_cast of a null pointer gives null.
GSErrCode BuildProfileVectorImage(const ACAttributeCreator& creator, VectorImage& vectorImage, const CACDocument& document)
{
    try {
        for (const CACDocumentElement* element : document.ownedElements) {
            if (const auto* line = dynamic_cast<const CACLine*>(element))
                vectorImage.AddLineRec(LineRecord(*line));
            else if (const auto* path = dynamic_cast<const CACPath*>(element))
                AddHatch(creator, *path, vectorImage);
        }
    } catch (const std::exception&) {
        return APIERR_BADPARS;
    }
    return NoError;
}
