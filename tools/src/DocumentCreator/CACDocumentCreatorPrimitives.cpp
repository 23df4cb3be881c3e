// Lines, polylines, arcs, circles and paths as host elements, and the host line
// type of a drawing line type.
#include "DocumentCreator/CACDocumentCreator.h"

#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "CatalogueAttributes/DocumentElementHelpers.h"
#include "DocumentCreator/CreatorParts.h"
#include "DocumentCreator/HostHandles.h"
#include "DocumentCreator/OwnLineTypes.h"
#include "DocumentCreator/PolygonLoops.h"
#include "Drawing/CACDocument.h"
#include "Drawing/CACPath.h"
#include "Drawing/TACLineTypeDef.h"
#include "Library/utils.h"

namespace {

constexpr double kDegree = 0.017453292519943295;
// The answer of a path whose outline was not created as one element.
constexpr int kPathNotWhole = -7003;
constexpr Int16 kArrowType = 6;
constexpr Int16 kArrowPen = 1;
constexpr double kArrowSize = 10.0;
// The draw attributes' "unset" line type.
constexpr int16_t kNoLineType = -1;
constexpr double kNoWidth = -1.0;
// Wide lines above this become symbol line types only, without a scaled copy.
constexpr double kScaledCopyWidthLimit = 2000.0;
// Symbol line types of a width scale their copies by this much more.
constexpr double kSymbolScale = 15.0;

// An unset line type or width leaves the value that the record already has.
void ApplyLineRules(API_Element& element, const TACDrawAttributes& attributes)
{
    if (attributes.lineType != kNoLineType)
        element.drawing.lineType = attributes.lineType;
    if (attributes.lineWidth != kNoWidth)
        element.drawing.lineWidth = attributes.lineWidth;
}

} // namespace

void CACDocumentCreator::FillPens(API_Element& element, const TACDrawAttributes& attributes)
{
    // A negative pen means that there is none to set, and both pens of the record stay as they
    // are.
    const Int32 pen = PenOf(attributes);
    if (pen < 0)
        return;
    element.drawing.pen = static_cast<Int16>(pen);
    element.drawing.secondPen = static_cast<Int16>(pen);
}

int CACDocumentCreator::CreateLineElement(const Point3DKX& start, const Point3DKX& end, int32_t layer, int16_t floor,
    const TACDrawAttributes& attributes, void* group)
{
    API_Element element{};
    FillHead(element, Host::LineElement, layer, floor);
    element.line.begin = {start.x, start.y};
    element.line.end = {end.x, end.y};
    FillPens(element, attributes);
    ApplyLineRules(element, attributes);
    return CreateInGroup(element, nullptr, group);
}

int CACDocumentCreator::CreatePolylineElement(CACDocument&, const std::vector<Point3DKX>& points, int32_t layer,
    int16_t floor, const TACDrawAttributes& attributes, void* group)
{
    // Fewer than 2 points make no line. The answer is 0, the same as for success, so the caller
    // does not see it as an error.
    if (points.size() < 2)
        return 0;
    const Int32 count = static_cast<Int32>(points.size());
    API_Element element{};
    FillHead(element, Host::PolylineElement, layer, floor);
    FillPens(element, attributes);
    element.polyline.contourCount = 1;
    element.polyline.coordCount = count;
    std::vector<Host::Coord> coords;
    for (const Point3DKX& point : points)
        coords.push_back({point.x, point.y});
    API_ElementMemo memo{};
    // The guard stands before the filling, so handles made before a failed allocation are released
    // as well.
    ScopedMemo release(memo);
    if (const GSErrCode error = FillPolylineMemo(coords, memo); error != NoError)
        return error;
    return CreateInGroup(element, &memo, group);
}

// The host counts from 1, and index 0 holds special values. Three points give four coordinate
// items, the first of them (-1, 0), the vertex ids 3, 1, 2, 3, and a contour end of 3 at index 1.
GSErrCode FillPolylineMemo(const std::vector<Host::Coord>& points, API_ElementMemo& memo)
{
    const Int32 count = static_cast<Int32>(points.size());
    memo.vertexIds = NewItemsHandle<Int32>(points.size() + 1);
    memo.contourEnds = NewItemsHandle<Int32>(2);
    memo.coords = NewItemsHandle<Host::Coord>(points.size() + 1);
    // Handles that could be made stay in the memo, and releasing them is up to the caller.
    if (memo.vertexIds == nullptr || memo.contourEnds == nullptr || memo.coords == nullptr)
        return APIERR_MEMFULL;
    (*memo.vertexIds)[0] = count;
    (*memo.contourEnds)[1] = count;
    (*memo.coords)[0] = Host::Coord{-1.0, 0.0};
    for (Int32 i = 1; i <= count; ++i) {
        (*memo.vertexIds)[i] = i;
        (*memo.coords)[i] = points[i - 1];
    }
    return NoError;
}

int CACDocumentCreator::CreateArcElement(const Point3DKX& centre, double radius, double startAngle, double endAngle,
    double axisRatio, int32_t layer, int16_t floor, const TACDrawAttributes& attributes, void* group)
{
    API_Element element{};
    FillHead(element, Host::ArcElement, layer, floor);
    element.arc.origin = {centre.x, centre.y};
    element.arc.radius = radius;
    element.arc.mainAxisDirection = 0.0;
    element.arc.ratio = axisRatio;
    // The arc's angles come in degrees and the host takes radians: 90 becomes about 1.5708.
    element.arc.beginAngle = startAngle * kDegree;
    element.arc.endAngle = endAngle * kDegree;
    FillPens(element, attributes);
    return CreateInGroup(element, nullptr, group);
}

int CACDocumentCreator::CreateCircleElement(const Point3DKX& centre, double radius, double axisAngle,
    double axisRatio, int32_t layer, int16_t floor, const TACDrawAttributes& attributes, void* group)
{
    API_Element element{};
    FillHead(element, Host::CircleElement, layer, floor);
    element.arc.origin = {centre.x, centre.y};
    element.arc.radius = radius;
    // Passed on unchanged, unlike the angles of CreateArcElement, so the caller has to give it in
    // the host's unit.
    element.arc.mainAxisDirection = axisAngle;
    element.arc.ratio = axisRatio;
    FillPens(element, attributes);
    return CreateInGroup(element, nullptr, group);
}

// Tries the whole path as one polyline first. If nothing at all was made and there are several
// loops, each loop inside is tried on its own. The answer is 0 only for a path made whole.
int CACDocumentCreator::CreatePathElement(const TACTransformation& transformation, CACPath& path, int32_t layer,
    int16_t floor, const TACDrawAttributes& attributes, void* group)
{
    API_Element element{};
    FillHead(element, Host::PolylineElement, layer, floor);
    FillPens(element, attributes);
    ApplyLineRules(element, attributes);
    element.polyline.drawSegments = true;
    element.polyline.closed = false;
    // A mark of 1 puts the arrow at the beginning and 2 puts it at the end. With other values the
    // arrow fields are not touched.
    if (path.endMarks == 1 || path.endMarks == 2) {
        element.polyline.beginArrow = path.endMarks == 1;
        element.polyline.endArrow = path.endMarks == 2;
        element.polyline.arrowType = kArrowType;
        element.polyline.arrowPen = kArrowPen;
        // Divided by the drawing scale, so that the arrow keeps its size on paper: 10 becomes 0.1
        // at a scale of 100.
        element.polyline.arrowSize = kArrowSize / GetDrawingScale();
    }
    {
        // This block ends the memo's life before the loops are tried one by one, each of which
        // fills a memo of its own.
        API_ElementMemo memo{};
        ScopedMemo release(memo);
        int32_t coordinates = 0, arcs = 0;
        const PolygonBoundary boundary{path.subpaths, path.segmentCount, path.arcCount};
        const PolygonCounts counts{&element.polyline.coordCount, &element.polyline.contourCount, &element.polyline.arcCount};
        if (CreatePolygonElement(transformation, boundary, element, counts, memo, coordinates, arcs, attributes, group))
            return 0;
    }
    // The polyline of the loops inside the clip box was made, but not of all the
    // loops the path declares: each loop inside exists once already.
    if (path.subpaths.size() < 2 || element.header.guid != API_Guid{})
        return kPathNotWhole;
    // Each loop on its own, without arrows.
    for (const TACSubPath& loop : path.subpaths) {
        if (!loop.inside)
            continue;
        // A temporary path that carries a single loop through the same method. It is removed from
        // the document again after its turn and must not be used after that.
        auto* piece = new CACPath(path.document);
        piece->subpaths.push_back(loop);
        const PolygonLoops::Counts counts = PolygonLoops::CountLoop(loop);
        // The counts have to be those of this loop alone. With the totals of the whole path the
        // nested call would find coordinates missing and report the loop as not whole.
        piece->segmentCount = counts.coordinates;
        piece->arcCount = counts.arcs;
        // The nested call goes no deeper, since a path with one loop returns before this part. Its
        // answer is not used, so one refused loop does not stop the others.
        CreatePathElement(transformation, *piece, layer, floor, attributes, group);
        RemoveDocumentElement(path.document, piece);
    }
    // Also the answer when each loop was created, because the path is then several elements and
    // not one.
    return kPathNotWhole;
}

// Makes the line types a name needs and answers with the index of the last one that applies, or
// with the fallback when there is neither an own line type nor a definition.
int16_t CACDocumentCreator::GetLineTypeIndex(std::wstring name, const TACLineTypeDef* definition, double size,
    double scale)
{
    int16_t answer = LineTypeMaker::kFallback;
    // This answer stands only without a definition. With one, it is replaced further down in each
    // case.
    if (const std::wstring own = OwnLineTypeFor(name); !own.empty())
        answer = m_lineTypes.FindOrCreateScaledLineType(own, scale, false);
    if (definition == nullptr)
        return answer;
    std::wstring typeName = name;
    if (size > 0.0) {
        // Changed only after the own line type has used the plain scale. A symbol line type at
        // scale 2 gets its copy at 30.
        scale *= kSymbolScale;
        // The size is part of the name, so each width of a symbol line type has a name of its own.
        typeName += L" Symbol ";
        CUtils::FromDouble(size, typeName);
        answer = m_lineTypes.CreateSymbolLineType(typeName, *definition, size);
    } else {
        // The result can be ignored here: a size of 0 or less is below the limit, so the scaled
        // copy that follows gives the answer.
        m_lineTypes.CreateDashedLineType(typeName, *definition);
    }
    // At 2000 and above the symbol line type made above stays the answer.
    if (size < kScaledCopyWidthLimit)
        answer = m_lineTypes.FindOrCreateScaledLineType(typeName, scale, size > 0.0);
    return answer;
}
