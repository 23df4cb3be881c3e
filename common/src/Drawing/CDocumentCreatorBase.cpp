/*
 * Walks a document's element list and turns each element into a call of a virtual creation
 * operation, or into a box alone when measuring. CreateDocumentInternal resets the per-run state,
 * builds the base transformation, maps the clip and starts CreateElements, which keeps the stacks
 * of transformations and attributes and sends elements through CreateElement and CreatePrimitive
 * to one method per kind. Most of these compute a mapped box and hand it to Place, which tests the
 * clip, creates, and then grows m_createdDocumentAABB. CreateUse re-enters CreateElements for a
 * block with the same Walk, so clip, attribute stack and expansion chain are shared across nesting
 * levels. m_boxOnly, m_clipBox and m_collectOutside are members that the clip test and the
 * recording read, so they must be set before an element is handled.
 */
#include "Drawing/CDocumentCreatorBase.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include <tinyxml.h>

#include "Addon/CKXDummyProgressListener.h"
#include "Addon/SplitProgressListener.h"
#include "Config/KXLogger.h"
#include "Diagnostics/exceptions.h"
#include "Drawing/CACArc.h"
#include "Drawing/CACBlock.h"
#include "Drawing/CACDimension.h"
#include "Drawing/CACDocument.h"
#include "Drawing/CACGroup.h"
#include "Drawing/CACGroupEnd.h"
#include "Drawing/CACHatch.h"
#include "Drawing/CACImage.h"
#include "Drawing/CACMultiLeader.h"
#include "Drawing/CACPath.h"
#include "Drawing/CACPolyline.h"
#include "Drawing/CACSpline.h"
#include "Drawing/CACUse.h"
#include "Drawing/DialectValues.h"
#include "Library/utils.h"
#include "UserData/ProjectSettings.h"
#include "UserData/ProjectSettingsImpl.h"

namespace {

// A clip without a z range spans this far up and down.
constexpr double kUnboundedZ = 1e8;
// The value of pi with which arc end points are placed.
constexpr double kArcPi = 3.1415926;

// An estimate of the transformation's scale.
double ScaleOf(const TACTransformation& transformation)
{
    // Averages the absolute row sums of the 2x2 part. A plain scale of 2 gives (|2 + 0| + |0 + 2|)
    // / 2 = 2, and a mirrored one of -2 also gives 2, so the result is not negative.
    return (std::fabs(transformation.m00 + transformation.m01) + std::fabs(transformation.m10 + transformation.m11)) /
        2.0;
}

// The point mapped by the transformation; z kept.
Point3DKX Map(const TACTransformation& transformation, const Point3DKX& point)
{
    Point3DKX mapped = point;
    transformation.Apply(mapped.x, mapped.y);
    return mapped;
}

// For elements that carry plane coordinates alone; the mapped point has z 0.
Point3DKX MapXY(const TACTransformation& transformation, double x, double y)
{
    return Map(transformation, Point3DKX{x, y, 0.0});
}

TACTransformation Translation(double x, double y)
{
    return TACTransformation{1.0, 0.0, 0.0, 1.0, x, y};
}

// Collects points that are already mapped. The margin goes to AddPoint for each of them, so a
// single centre with a margin makes the box of a circle. An empty list gives an empty box.
TACBoundingBox BoxOf(std::initializer_list<Point3DKX> points, double margin = 0.0)
{
    TACBoundingBox box;
    for (const Point3DKX& point : points)
        box.AddPoint(point, margin);
    return box;
}

// Grows the box by another; an empty one changes nothing.
void Include(TACBoundingBox& box, const TACBoundingBox& other)
{
    // Unset bounds hold the extreme double values, with min above max; adding them as corners
    // would stretch the box without limit.
    if (other.IsEmpty())
        return;
    // Two opposite corners are enough to take in the whole other box.
    box.AddPoint(Point3DKX{other.minX, other.minY, other.minZ}, 0.0);
    box.AddPoint(Point3DKX{other.maxX, other.maxY, other.maxZ}, 0.0);
}

// The points without consecutive repeats (same x and y).
std::vector<Point3DKX> WithoutRepeats(const std::vector<Point3DKX>& points)
{
    // The comparison is exact and ignores z, so of two neighbours that differ in z alone the first
    // stays. Points (0,0), (0,0), (1,0), (0,0) become (0,0), (1,0), (0,0): a closing point equal
    // to the first survives, because only neighbours are compared.
    std::vector<Point3DKX> kept;
    for (const Point3DKX& point : points)
        if (kept.empty() || kept.back().x != point.x || kept.back().y != point.y)
            kept.push_back(point);
    return kept;
}

std::vector<Point3DKX> MapAll(const TACTransformation& transformation, const std::vector<Point3DKX>& points)
{
    std::vector<Point3DKX> mapped;
    mapped.reserve(points.size());
    for (const Point3DKX& point : points)
        mapped.push_back(Map(transformation, point));
    return mapped;
}

// Whether the point lies in the box (no tolerance); always in an empty box.
bool PointInClip(const TACBoundingBox& clip, const Point3DKX& point)
{
    // An empty clip means that no clipping was asked for.
    if (clip.IsEmpty())
        return true;
    return point.x >= clip.minX && point.x <= clip.maxX && point.y >= clip.minY && point.y <= clip.maxY &&
        point.z >= clip.minZ && point.z <= clip.maxZ;
}

// The element's own draw attributes over the resolved ones.
void Override(const TACDrawAttributes& own, TACDrawAttributes& current)
{
    // Each field has a value that stands for "not given": -1, an empty family name, or 0xFFFFFF
    // for the colour. Such a field leaves the inherited value in place, so an element whose own
    // colour is 0xFFFFFF keeps the colour of its surroundings.
    if (own.pen != -1)
        current.pen = own.pen;
    if (own.lineType != -1)
        current.lineType = own.lineType;
    if (own.lineWidth != -1.0)
        current.lineWidth = own.lineWidth;
    if (own.fontSize != -1.0)
        current.fontSize = own.fontSize;
    if (!own.fontFamily.empty())
        current.fontFamily = own.fontFamily;
    if (own.color != 0xFFFFFF)
        current.color = own.color;
}

// The layer a group names: its label, else its id, else its layer.
const std::string& LayerName(const CACGroup& group)
{
    // The result refers to a string inside the group, so it must not be kept longer than the group
    // lives.
    if (!group.label.empty())
        return group.label;
    return group.id.empty() ? group.layer : group.id;
}

// The text size of a text or multileader: the font size in drawing units.
double TextSize(double fontSize, double drawingScale, double scale)
{
    // A font size of -1 means none was given and yields 1.0, whatever the scales. Otherwise size
    // 2.5 at drawing scale 100 with a transformation scale of 2 gives 2.5 * 10 * 2 = 50. The
    // drawing scale is a divisor and must not be 0.
    return fontSize == -1.0 ? 1.0 : fontSize * (1000.0 / drawingScale) * scale;
}

double TextAngle(const TACTransformation& transformation, const CACText& text)
{
    // The rotation is read from where the transformation sends the x axis. The text's own
    // direction is added to it: a rotation of 30 degrees and a direction of (1, 1) make 75
    // degrees, expressed in radians. A direction with y equal to 0 adds nothing.
    double angle = std::atan2(transformation.m10, transformation.m00);
    if (text.direction.y != 0.0)
        angle += std::atan2(text.direction.y, text.direction.x);
    return angle;
}

} // namespace

CDocumentCreatorBase::CDocumentCreatorBase() = default;

CDocumentCreatorBase::~CDocumentCreatorBase() = default;

Point3DKX CDocumentCreatorBase::ProjectOffset()
{
    Point3DKX offset;
    try {
        // The settings object is built inside the try block, so an error from its construction is
        // handled like one from the query.
        ProjectSettings settings;
        // A host that cannot give the offset leaves it at 0, 0.
        settings().GetProjectOffset(offset);
    } catch (const KXException& error) {
        KX_LOG(true, "The project offset is taken as 0, 0: {0}", error.GetError());
        // The failed query may have written part of the offset, so it is set back to zero as a
        // whole.
        offset = Point3DKX{};
    }
    return offset;
}

TACTransformation CDocumentCreatorBase::PrepareBaseTransformation(double scale, double originX, double originY)
{
    const Point3DKX offset = ProjectOffset();
    // The right-hand factor acts first: the origin is added, then the scale applies, then the
    // project offset is taken off. With scale 1000, origin x 2 and offset x 500, a point at x 3
    // lands at 1000 * (3 + 2) - 500 = 4500.
    return TACTransformation{scale, 0.0, 0.0, scale, -offset.x, -offset.y} * Translation(originX, originY);
}

void CDocumentCreatorBase::NewGroupForAllplan(std::vector<void*>&, void*&) {}

int CDocumentCreatorBase::CreateDocumentInternal(CACDocument& document, const std::string&, double scale,
    const TACTransformation& transformation, bool boxOnly, bool createShapes, double& maxTextSize,
    std::vector<TTextureImageInfo>& pictures, MKXProgressListener& listener, int32_t, const TACBoundingBox& clip)
{
    // Starts just above zero, so the caller gets a positive value even when the document has no
    // text; CreatePrimitive raises it for each text it meets.
    maxTextSize = 1e-9;
    m_boxOnly = boxOnly;
    m_createShapes = createShapes;
    // Must be empty before the walk starts, because CreateElements recognises the outermost walk
    // by the empty vector.
    m_elementsGroupVector.clear();
    m_hostFailures = 0;
    m_refusedBlocks.clear();

    Walk walk;
    walk.floor = GetFloorIndex();
    walk.layer = 1;
    TACDrawAttributes defaults;
    // Override reads 0xFFFFFF as "no colour given", so the outermost attributes need a real colour
    // for elements to inherit.
    defaults.color = 0;
    TACTransformation base = PrepareBaseTransformation(scale, document.originX, document.originY);
    walk.clip = clip;
    // The clip is mapped by scale, origin and project offset, before the caller's transformation
    // is multiplied into the base. It is therefore given in drawing coordinates as they are
    // without that transformation. Its z range is taken over unmapped.
    if (!clip.IsEmpty()) {
        const Point3DKX low = MapXY(base, clip.minX, clip.minY);
        const Point3DKX high = MapXY(base, clip.maxX, clip.maxY);
        // A negative scale swaps the corners; the box keeps min below max.
        walk.clip.minX = std::min(low.x, high.x);
        walk.clip.maxX = std::max(low.x, high.x);
        walk.clip.minY = std::min(low.y, high.y);
        walk.clip.maxY = std::max(low.y, high.y);
    }
    // From here on the base also holds the caller's transformation, which acts on a point before
    // the origin, scale and offset do. Moving this line above the mapping of the clip would
    // transform the clip as well.
    base *= transformation;

    KX_LOG(false, "Gonna CreateElements \n");
    SplitProgressListener split(listener, 5, 0, 4);
    m_outsideCrop.Clear();
    std::vector<TACDrawAttributes> attributeStack;
    // The walk holds pointers to locals of this method and to the caller's arguments, so it must
    // not outlive this call.
    walk.blocks = &document.blocks;
    walk.attributeStack = &attributeStack;
    walk.maxTextSize = &maxTextSize;
    walk.pictures = &pictures;
    walk.listener = &split;
    const bool created = CreateElements(document.elements, document.patterns, base, defaults, walk);
    KX_LOG(false, "CreateElements finished\n");

    split.BeginNextStep(1);
    int groupsResult = 0;
    // Measuring creates no elements, so there is nothing to hand to the host as groups.
    if (!m_boxOnly) {
        groupsResult = CreateGroups(m_elementsGroupVector, split);
        KX_LOG(false, "CreateGroups finished\n");
    }
    listener.SetProgressValue(100.0, 100.0, 0.0);
    // The groups are released after CreateGroups has used their handles. This also happens after a
    // measuring run, since CreateElements asks for a group in either mode.
    for (void* group : m_elementsGroupVector)
        DeleteElementsGroup(group);
    // The flag switches off clipping and recording, so it must not stay set once a measuring run
    // is over.
    m_boxOnly = false;
    KX_LOG(false, "CreateDocument fin\n");
    // An error from CreateGroups takes precedence over the general 1 for a failed or cancelled
    // walk. CreateGroups runs even after a cancelled walk, on the groups made so far.
    if (groupsResult != 0)
        return groupsResult;
    return created ? 0 : 1;
}

bool CDocumentCreatorBase::CreateElements(const std::vector<CACDocumentElement*>& elements,
    const std::vector<std::unique_ptr<TACPattern>>& patterns, const TACTransformation& transformation,
    const TACDrawAttributes& attributes, Walk& walk)
{
    // Nested walks get the same clip through the Walk, so setting it again for a block leaves its
    // value unchanged. A z bound still at its unset extreme is replaced, because a clip given in x
    // and y alone would otherwise reject every z.
    m_clipBox = walk.clip;
    if (m_clipBox.minZ == std::numeric_limits<double>::max())
        m_clipBox.minZ = -kUnboundedZ;
    if (m_clipBox.maxZ == std::numeric_limits<double>::lowest())
        m_clipBox.maxZ = kUnboundedZ;

    std::vector<TACDrawAttributes>& stack = *walk.attributeStack;
    // The stack is shared with the calling walks. The depth noted here marks what belongs to them,
    // and the entry pushed next is this walk's own base, which group ends must not remove.
    const size_t entryDepth = stack.size();
    stack.push_back(attributes);
    std::vector<TACTransformation> transformations{transformation};
    // Has to be read before NewElementsGroup, which may append to the vector. It limits progress
    // reports to the outermost walk, so that the elements of a block do not move the bar back.
    const bool top = m_elementsGroupVector.empty();
    void* const outerGroup = walk.group;
    const int32_t outerLayer = walk.layer;
    walk.group = NewElementsGroup(m_elementsGroupVector);

    bool ok = true;
    bool failed = false;
    const double count = static_cast<double>(elements.size());
    for (size_t index = 0; index < elements.size() && ok; ++index) {
        // A false return is the listener's request to cancel; the walk then ends as not
        // successful.
        if (top && !walk.listener->SetProgressValue(static_cast<double>(index), count, 0.0)) {
            ok = false;
            break;
        }
        KX_LOG(false, "CreateDocument el: {0}\n", index);
        CACDocumentElement& element = *elements[index];
        // Elements that carry a pattern are not drawn as elements of their own.
        if (element.GetPattern() != nullptr)
            continue;
        // Groups arrive as start and end markers in a flat list, not as a tree, so nesting is kept
        // in the two stacks. For a group end without a start, CloseGroup leaves this walk's base
        // entries alone.
        if (auto* group = dynamic_cast<CACGroup*>(&element))
            OpenGroup(*group, transformations, walk);
        else if (dynamic_cast<CACGroupEnd*>(&element) != nullptr)
            CloseGroup(transformations, entryDepth + 1, walk);
        else
            ok = CreateElement(element, patterns, transformations.back(), transformation, walk, failed);
    }
    // Entries of this walk, its own and those of groups left open, go with it.
    stack.resize(entryDepth);
    // The host group and layer chosen by groups in this list must not leak into the walk that
    // expanded the block.
    walk.group = outerGroup;
    walk.layer = outerLayer;
    return ok && !failed;
}

bool CDocumentCreatorBase::CreateElement(CACDocumentElement& element,
    const std::vector<std::unique_ptr<TACPattern>>& patterns, const TACTransformation& outer,
    const TACTransformation& runTransformation, Walk& walk, bool& failed)
{
    // A copy, so what is resolved for this element does not reach its siblings. The order matters:
    // line type and pen from names come first, then the element's own attributes go over them.
    TACDrawAttributes current = walk.attributeStack->back();
    ResolveLineTypeAndPen(element, current);
    TACTransformation transformation = outer;
    if (const TACTransformation* own = element.GetTranformation())
        transformation *= *own;
    if (element.drawAttributes)
        Override(*element.drawAttributes, current);
    // Taken from the transformation the whole list started with, so neither groups nor the
    // element's own transformation change it.
    current.scale = ScaleOf(runTransformation);

    // The resolved attributes become the base entry of the block's walk, which is how the block's
    // elements inherit from the reference.
    if (auto* use = dynamic_cast<CACUse*>(&element))
        return CreateUse(transformation, *use, current, patterns, walk);
    int result = 0;
    // Dimensions and multileaders are handled here because their errors count towards the verdict
    // on the walk. CACMultiLeader is also a CACText, so it has to be recognised before
    // CreatePrimitive tests for texts, or it would be drawn as a plain text.
    if (auto* dimension = dynamic_cast<CACDimension*>(&element)) {
        result = CreateDimension(transformation, *dimension, walk.layer, walk.floor, current, walk.group, m_boxOnly);
        failed = result != 0;
    } else if (auto* leader = dynamic_cast<CACMultiLeader*>(&element)) {
        result = CreateMultileader(transformation, *leader, walk.layer, walk.floor, current, walk.group, m_boxOnly);
        failed = result != 0;
    } else
        result = CreatePrimitive(element, transformation, current, walk);
    if (result != 0)
        NoteHostFailure(element, result);
    // A host error on one element does not stop the loop; the elements after it are still tried.
    return true;
}

int CDocumentCreatorBase::CreatePrimitive(CACDocumentElement& element, const TACTransformation& transformation,
    const TACDrawAttributes& current, Walk& walk)
{
    const int32_t layer = walk.layer;
    const int16_t floor = walk.floor;
    // A dynamic_cast to a base class also succeeds for derived objects, so a class derived from
    // another one in this chain must be tested before its base.
    if (auto* spline = dynamic_cast<CACSpline*>(&element))
        return CreateSpline(transformation, *spline, layer, floor, current, walk.group);
    if (auto* path = dynamic_cast<CACPath*>(&element))
        return CreatePath(transformation, *path, layer, floor, current, walk.group);
    if (auto* polyline = dynamic_cast<CACPolyline*>(&element))
        return CreatePolyline(transformation, *polyline, layer, floor, current, walk.group);
    if (auto* hatch = dynamic_cast<CACHatch*>(&element))
        return CreateHatch(transformation, *hatch, layer, floor, current, walk.group);
    if (auto* line = dynamic_cast<CACLine*>(&element))
        return CreateLine(transformation, *line, layer, floor, current, walk.group);
    if (auto* arc = dynamic_cast<CACArc*>(&element))
        return CreateArc(transformation, *arc, layer, floor, current, walk.group);
    if (auto* circle = dynamic_cast<CACCircle*>(&element))
        return CreateCircle(transformation, *circle, layer, floor, current, walk.group);
    if (auto* text = dynamic_cast<CACText*>(&element)) {
        *walk.maxTextSize = std::max(*walk.maxTextSize, current.fontSize);
        return CreateText(transformation, *text, layer, floor, current, walk.group);
    }
    if (auto* image = dynamic_cast<CACImage*>(&element))
        return CreateImage(transformation, *image, layer, floor, walk.group, *walk.pictures);
    return 0;
}

void CDocumentCreatorBase::OpenGroup(CACGroup& group, std::vector<TACTransformation>& transformations, Walk& walk)
{
    // Runs before the group's own content is reached, so elements that follow go to the handle
    // that the host may put into walk.group.
    NewGroupForAllplan(m_elementsGroupVector, walk.group);
    const std::string& layerName = LayerName(group);
    if (!layerName.empty()) {
        const std::wstring name = CUtils::StringUTF8ToWstring(layerName);
        const int32_t layer = GetLayerIndex(name, name);
        // An unknown layer name gives an index below 1, and the layer in force is kept.
        if (layer >= 1)
            walk.layer = layer;
    }
    // A group without attributes of its own inherits those of its parent, never
    // those that the previous sibling resolved for itself.
    TACDrawAttributes current = group.drawAttributes ? *group.drawAttributes : walk.attributeStack->back();
    // The group's colour is applied last and wins over the one in its attributes; -1 means none.
    // The group's attributes are taken whole, not merged field by field as Override does for an
    // element.
    if (group.groupColor != -1)
        current.color = group.groupColor;
    walk.attributeStack->push_back(current);
    TACTransformation transformation = transformations.back();
    if (const TACTransformation* own = group.GetTranformation())
        transformation *= *own;
    transformations.push_back(transformation);
}

void CDocumentCreatorBase::CloseGroup(std::vector<TACTransformation>& transformations, size_t ownDepth, Walk& walk)
{
    // With an entry depth of 0 the walk's own entry makes the size 1 and ownDepth 1, so a stray
    // group end pops nothing. The transformations keep their first entry in the same way.
    if (walk.attributeStack->size() > ownDepth)
        walk.attributeStack->pop_back();
    if (transformations.size() > 1)
        transformations.pop_back();
}

void CDocumentCreatorBase::ResolveLineTypeAndPen(CACDocumentElement& element, TACDrawAttributes& current)
{
    // Line type and pen have no effect on a box, so measuring spares the host these lookups.
    if (m_boxOnly)
        return;
    const std::wstring& name = element.lineTypeName;
    if (!name.empty()) {
        // This name is matched exactly and has a fixed index; other spellings go through
        // GetLineTypeIndex. "Continuous" and "ByBlock", in any case, keep the inherited line type.
        if (name == L"HIDDEN")
            current.lineType = 8;
        else if (!CUtils::StringsEqualsCaseInsensitive(name, L"Continuous") && !CUtils::StringsEqualsCaseInsensitive(name, L"ByBlock")) {
            // With a looked-up line type, fontSize carries the line type's scale to the creation
            // operations. A font size among the element's own attributes still replaces it, since
            // Override runs later.
            current.lineType = GetLineTypeIndex(name, element.lineTypeDef.get(), element.lineTypeSize,
                element.lineTypeScale);
            // A scale that no 32-bit integer holds (a drawing's 1e20, a NaN) counts as 0.
            current.fontSize = static_cast<int16_t>(DialectValues::ToInt32(element.lineTypeScale));
        }
    }
    ApplyColorPen(0, element, current);
}

void CDocumentCreatorBase::NoteHostFailure(const CACDocumentElement& element, int code)
{
    ++m_hostFailures;
    KX_LOG(true, "The host could not create the element at row {0}, column {1}: error {2}",
        element.GetParsedPositionRow(), element.GetParsedPositionColumn(), code);
}

bool CDocumentCreatorBase::OverlapsClip(const TACBoundingBox& box) const
{
    const TACBoundingBox& clip = m_clipBox;
    // Measuring must see the whole document, so the clip does not count then.
    if (m_boxOnly || clip.IsEmpty())
        return true;
    // An element without any points cannot lie in a real clip, so it counts as outside.
    if (box.IsEmpty())
        return false;
    // Touching boxes overlap, and the margin forgives rounding. With clip.minX at 0, a box ending
    // at x -0.000005 still counts as inside, while one ending at -0.00002 does not.
    const double t = kClipTolerance;
    return box.maxX + t >= clip.minX && box.maxY + t >= clip.minY && box.maxZ + t >= clip.minZ &&
        box.minX - t <= clip.maxX && box.minY - t <= clip.maxY && box.minZ - t <= clip.maxZ;
}

void CDocumentCreatorBase::Grow(const TACBoundingBox& box)
{
    Include(m_createdDocumentAABB, box);
}

void CDocumentCreatorBase::RecordOutsideCrop(CACDocumentElement& element)
{
    // An empty subpath list stands for the whole element.
    Record(element, {});
}

void CDocumentCreatorBase::RecordSubpathsOutsideCrop(CACPath& path, const std::string& subpaths)
{
    Record(path, subpaths);
}

void CDocumentCreatorBase::Record(CACDocumentElement& element, const std::string& subpaths)
{
    // A measuring run must not list anything for removal.
    if (m_boxOnly)
        return;
    // Inside a block expansion the element belongs to the block's definition, which other
    // references may share, so it is collected for CreateUse to judge the reference. The subpath
    // indices are dropped there: one subpath outside marks the reference like a whole element
    // would.
    if (m_collectOutside)
        m_elementsOutside.insert(&element);
    else
        m_outsideCrop.Add(element.GetParsedXMLNode(), subpaths);
}

int CDocumentCreatorBase::Place(CACDocumentElement& element, const TACBoundingBox& box, bool create,
    const std::function<int()>& creation)
{
    // The box has to be complete and mapped before this call, as it decides whether the element is
    // created at all.
    if (!OverlapsClip(box)) {
        RecordOutsideCrop(element);
        return 0;
    }
    // Without creation, the box still grows, so shapes that are switched off count in the
    // document's extent. After a host error the box stays as it was.
    if (create)
        if (const int result = creation())
            return result;
    Grow(box);
    return 0;
}

int CDocumentCreatorBase::CreateLine(const TACTransformation& transformation, CACLine& line, int32_t layer,
    int16_t floor, const TACDrawAttributes& attributes, void* group)
{
    const Point3DKX start = Map(transformation, line.start);
    const Point3DKX end = Map(transformation, line.end);
    return Place(line, BoxOf({start, end}), !m_boxOnly,
        [&] { return CreateLineElement(start, end, layer, floor, attributes, group); });
}

int CDocumentCreatorBase::CreateCircle(const TACTransformation& transformation, CACCircle& circle, int32_t layer,
    int16_t floor, const TACDrawAttributes& attributes, void* group)
{
    const Point3DKX centre = MapXY(transformation, circle.centerX, circle.centerY);
    // The sign of the radius is dropped, as a negative margin would turn the circle's box inside
    // out.
    const double radius = std::fabs(circle.radius) * ScaleOf(transformation);
    return Place(circle, BoxOf({centre}, radius), !m_boxOnly,
        [&] { return CreateCircleElement(centre, radius, 0.0, 1.0, layer, floor, attributes, group); });
}

int CDocumentCreatorBase::CreateArc(const TACTransformation& transformation, CACArc& arc, int32_t layer,
    int16_t floor, const TACDrawAttributes& attributes, void* group)
{
    const Point3DKX centre = MapXY(transformation, arc.centerX, arc.centerY);
    const double radius = std::fabs(arc.radius) * ScaleOf(transformation);
    const auto pointAt = [&](double degrees) {
        // The end angles come in degrees. With centre (1, 0) and radius 2, an angle of 90 gives
        // about (1, 2).
        const double radians = degrees * kArcPi / 180.0;
        return Point3DKX{centre.x + radius * std::cos(radians), centre.y + radius * std::sin(radians), 0.0};
    };
    const Point3DKX start = pointAt(arc.startAngle);
    const Point3DKX end = pointAt(arc.endAngle);
    // An arc is inside when one of its ends is; the box only grows by the ends.
    if (!m_boxOnly && !PointInClip(m_clipBox, start) && !PointInClip(m_clipBox, end)) {
        RecordOutsideCrop(arc);
        return 0;
    }
    // When measuring, the clip test above is skipped as well, so the ends reach the box whatever
    // the clip is.
    if (!m_boxOnly)
        if (const int result = CreateArcElement(centre, radius, arc.startAngle, arc.endAngle, 1.0, layer, floor,
                attributes, group))
            return result;
    Grow(BoxOf({start, end}));
    return 0;
}

int CDocumentCreatorBase::CreateText(const TACTransformation& transformation, CACText& text, int32_t layer,
    int16_t floor, const TACDrawAttributes& attributes, void* group)
{
    const Point3DKX position = MapXY(transformation, text.x, text.y);
    const double scale = ScaleOf(transformation);
    const double size = TextSize(attributes.fontSize, GetDrawingScale(), scale);
    // The real extent of the text is not known here, so a fixed margin of 10 units, scaled, around
    // its position stands in for it in the clip test and in the box.
    return Place(text, BoxOf({position}, 10.0 * scale), !m_boxOnly, [&] {
        return CreateTextElement(text, ReplaceTextCodes(text.text), position, size, transformation, scale,
            TextAngle(transformation, text), layer, floor, attributes, group);
    });
}

int CDocumentCreatorBase::CreateMultileader(const TACTransformation& transformation, CACMultiLeader& leader,
    int32_t layer, int16_t floor, const TACDrawAttributes& attributes, void* group, bool boxOnly)
{
    // A multileader adds nothing to the measured box. Unlike a text, it is also created without a
    // clip test.
    if (boxOnly)
        return 0;
    const Point3DKX position = MapXY(transformation, leader.x, leader.y);
    const double scale = ScaleOf(transformation);
    const double size = TextSize(attributes.fontSize, GetDrawingScale(), scale);
    return CreateMultiLeaderElement(leader, ReplaceTextCodes(leader.text), position, size, transformation, scale,
        TextAngle(transformation, leader), layer, floor, attributes, group);
}

int CDocumentCreatorBase::CreateDimension(const TACTransformation& transformation, CACDimension& dimension,
    int32_t layer, int16_t floor, const TACDrawAttributes& attributes, void* group, bool boxOnly)
{
    // The definition points can lie well away from start and end, so they join the box before the
    // clip test.
    TACBoundingBox box = BoxOf({Map(transformation, dimension.start), Map(transformation, dimension.end)});
    for (const Point3DKX& point : dimension.definitionPoints)
        box.AddPoint(Map(transformation, point), 0.0);
    return Place(dimension, box, !boxOnly,
        [&] { return CreateDimensionElement(transformation, dimension, layer, floor, attributes, group); });
}

int CDocumentCreatorBase::CreateImage(const TACTransformation& transformation, CACImage& image, int32_t layer,
    int16_t floor, void* group, std::vector<TTextureImageInfo>& pictures)
{
    // All four corners are mapped, because under a rotation two opposite ones would not span the
    // image's box.
    const Point3DKX origin = MapXY(transformation, image.x, image.y);
    const Point3DKX corner = MapXY(transformation, image.x, image.y + image.height);
    const Point3DKX alongX = MapXY(transformation, image.x + image.width, image.y);
    const Point3DKX opposite = MapXY(transformation, image.x + image.width, image.y + image.height);
    return Place(image, BoxOf({origin, corner, alongX, opposite}), !m_boxOnly, [&] {
        TTextureImageInfo picture;
        picture.centerX = (origin.x + opposite.x) / 2.0;
        picture.centerY = (origin.y + opposite.y) / 2.0;
        picture.cornerX = corner.x;
        picture.cornerY = corner.y;
        picture.originX = origin.x;
        picture.originY = origin.y;
        // Sizes are measured along the mapped edges, so they stay right under rotation. An image
        // of 4 by 3 at the origin, scaled by 2, gets width 8, height 6 and centre (4, 3).
        picture.width = std::hypot(alongX.x - origin.x, alongX.y - origin.y);
        picture.height = std::hypot(corner.x - origin.x, corner.y - origin.y);
        picture.angle = std::atan2(alongX.y - origin.y, alongX.x - origin.x);
        picture.path = image.path;
        // The picture is listed before the host is asked, so the caller finds it there even when
        // the creation fails. Images outside the clip and measuring runs add none.
        pictures.push_back(picture);
        const Point3DKX centre{picture.centerX, picture.centerY, 0.0};
        return CreatePictureElement(centre, corner, picture.width, picture.height, picture.angle, picture.path,
            layer, floor, group);
    });
}

int CDocumentCreatorBase::CreatePath(const TACTransformation& transformation, CACPath& path, int32_t layer,
    int16_t floor, const TACDrawAttributes& attributes, void* group)
{
    // Computing the box also sets the `inside` mark of each subpath and records those outside, so
    // it has to happen before CreatePathElement gets the path.
    return Place(path, GetTransformedAABB(*this, transformation, path), !m_boxOnly && m_createShapes,
        [&] { return CreatePathElement(transformation, path, layer, floor, attributes, group); });
}

int CDocumentCreatorBase::CreateHatch(const TACTransformation& transformation, CACHatch& hatch, int32_t layer,
    int16_t floor, const TACDrawAttributes& attributes, void* group)
{
    return Place(hatch, GetTransformedAABB(*this, transformation, hatch), !m_boxOnly && m_createShapes,
        [&] { return CreateHatchElement(transformation, hatch, layer, floor, attributes, group); });
}

int CDocumentCreatorBase::CreatePolyline(const TACTransformation& transformation, CACPolyline& polyline,
    int32_t layer, int16_t floor, const TACDrawAttributes& attributes, void* group)
{
    return Place(polyline, GetTransformedAABB(*this, transformation, polyline), !m_boxOnly && m_createShapes, [&] {
        // Repeats are removed in the same way as in GetTransformedAABB, so the box tested and the
        // points created agree.
        const std::vector<Point3DKX> points = MapAll(transformation, WithoutRepeats(polyline.points));
        return CreatePolylineElement(polyline.document, points, layer, floor, attributes, group);
    });
}

int CDocumentCreatorBase::CreateSpline(const TACTransformation& transformation, CACSpline& spline, int32_t layer,
    int16_t floor, const TACDrawAttributes& attributes, void* group)
{
    const TACBoundingBox box = GetTransformedAABB(*this, transformation, spline);
    // A spline outside is left out without being listed for removal.
    if (!OverlapsClip(box))
        return 0;
    if (!m_boxOnly)
        if (const int result = CreateSplineElement(transformation, spline, layer, floor, attributes, group))
            return result;
    Grow(box);
    return 0;
}

bool CDocumentCreatorBase::CreateUse(const TACTransformation& transformation, CACUse& use,
    const TACDrawAttributes& attributes, const std::vector<std::unique_ptr<TACPattern>>& patterns, Walk& walk)
{
    const auto found = walk.blocks->find(use.href);
    // A reference to an unknown block draws nothing and is no failure; the walk goes on.
    if (found == walk.blocks->end() || found->second == nullptr)
        return true;
    const CACBlock& block = *found->second;
    if (RefuseUse(use, block, walk)) {
        RecordOutsideCrop(use);
        return true;
    }
    // The reference's position is applied before its transformation: with a scale of 2 and x 3, a
    // block point at x 1 lands at 2 * (1 + 3) = 8.
    const TACTransformation placed = transformation * Translation(use.x, use.y);

    // An expansion inside another keeps the outer one's collection, so that an
    // element outside in the inner block marks both references.
    const bool outerCollect = m_collectOutside;
    std::unordered_set<const CACDocumentElement*> outerOutside;
    outerOutside.swap(m_elementsOutside);
    m_collectOutside = true;
    // The block counts as being expanded only while its elements are walked, so using the same
    // symbol twice side by side is not taken for recursion.
    walk.expanding.push_back(&block);
    const bool ok = CreateElements(block.blockElements, patterns, placed, attributes, walk);
    walk.expanding.pop_back();
    // Has to be read before the swap gives the outer collection back. One element outside is
    // enough to mark the whole reference, even if others were created, and so is a block with no
    // elements.
    const bool outside = block.blockElements.empty() || !m_elementsOutside.empty();
    m_elementsOutside.swap(outerOutside);
    m_collectOutside = outerCollect;
    // The outer state is already restored, so a nested reference is collected for the block around
    // it and an outermost one goes to the removal list.
    if (ok && outside)
        RecordOutsideCrop(use);
    return ok;
}

bool CDocumentCreatorBase::RefuseUse(const CACUse& use, const CACBlock& block, const Walk& walk)
{
    // Blocks are compared by address against the whole chain, so A using B using A is refused at
    // the second A. The depth limit alone would not do: a block with two uses of itself would
    // double the work at each level.
    const bool recursive = std::find(walk.expanding.begin(), walk.expanding.end(), &block) != walk.expanding.end();
    // With a limit of 32, the 32nd nested block still expands, as 31 are open then; the next one
    // is refused.
    const bool tooDeep = walk.expanding.size() >= static_cast<size_t>(kMaxUseDepth);
    if (!recursive && !tooDeep)
        return false;
    // The set is keyed by block, so many references to one refused symbol give a single log line
    // per run.
    if (m_refusedBlocks.insert(&block).second)
        KX_LOG(true, "The use of symbol \"{0}\" at row {1}, column {2} is not drawn: {3}", block.id,
            use.GetParsedPositionRow(), use.GetParsedPositionColumn(),
            recursive ? "the symbol uses itself" : "symbols are nested too deeply");
    return true;
}

TACBoundingBox CDocumentCreatorBase::GetTransformedAABB(CDocumentCreatorBase& creator,
    const TACTransformation& transformation, CACDocumentElement& element)
{
    if (auto* path = dynamic_cast<CACPath*>(&element))
        return GetTransformedPathAABB(creator, transformation, *path);
    if (auto* polyline = dynamic_cast<CACPolyline*>(&element)) {
        TACBoundingBox box;
        // Mapping goes through the same helpers as the creation, which keeps the box true to the
        // points drawn.
        for (const Point3DKX& point : MapAll(transformation, WithoutRepeats(polyline->points)))
            box.AddPoint(point, 0.0);
        return box;
    }
    if (auto* hatch = dynamic_cast<CACHatch*>(&element))
        return GetTransformedHatchAABB(creator, transformation, *hatch);
    if (auto* spline = dynamic_cast<CACSpline*>(&element))
        return GetTransformedSplineAABB(transformation, *spline);
    return TACBoundingBox{};
}

TACBoundingBox CDocumentCreatorBase::GetTransformedPathAABB(CDocumentCreatorBase& creator,
    const TACTransformation& transformation, CACPath& path)
{
    TACBoundingBox result;
    std::string outsideList;
    size_t outsideCount = 0;
    for (size_t index = 0; index < path.subpaths.size(); ++index) {
        TACSubPath& subpath = path.subpaths[index];
        TACBoundingBox box;
        // A closing segment leads back to a point that is already in the box, so it is left out.
        for (const TACPathSegment& segment : subpath.segments)
            if (segment.kind != TACPathSegment::EClose)
                box.AddPoint(Map(transformation, Point3DKX{segment.x, segment.y, segment.z}), 0.0);
        // When measuring or without a clip every subpath counts as inside, which also resets marks
        // left by an earlier run with a clip.
        subpath.inside = creator.OverlapsClip(box);
        if (subpath.inside) {
            Include(result, box);
        } else {
            outsideList += std::to_string(index) + ";";
            ++outsideCount;
        }
    }
    // With three subpaths and the second outside, the list is "1;". If all are outside, nothing is
    // listed here: the empty result makes Place record the path as a whole.
    if (!outsideList.empty() && outsideCount < path.subpaths.size())
        creator.RecordSubpathsOutsideCrop(path, outsideList);
    return result;
}

TACBoundingBox CDocumentCreatorBase::GetTransformedHatchAABB(CDocumentCreatorBase& creator,
    const TACTransformation& transformation, CACHatch& hatch)
{
    // Without a boundary the box is empty, so a real clip counts the hatch as outside.
    if (hatch.boundary == nullptr)
        return TACBoundingBox{};
    // Subpaths outside are recorded for the boundary path, not for the hatch that owns it.
    return GetTransformedPathAABB(creator, transformation, *hatch.boundary);
}

TACBoundingBox CDocumentCreatorBase::GetTransformedSplineAABB(const TACTransformation& transformation,
    const CACSpline& spline)
{
    TACBoundingBox box;
    for (const Point3DKX& point : spline.points)
        box.AddPoint(Map(transformation, point), 0.0);
    return box;
}

std::wstring CDocumentCreatorBase::ReplaceTextCodes(std::wstring text)
{
    // The pairs are applied in this order, each to the result of the one before. "%%C20" becomes a
    // diameter sign and 20. The superscript two is the bytes C2 B2 in UTF-8; read as Latin-1 they
    // are two characters, which are joined into the single U+00B2 again.
    static const std::pair<const wchar_t*, const wchar_t*> kReplacements[] = {
        {L"%%P", L"\u00B1"},
        {L"%%C", L"\u00D8"},
        {L"%%D", L"\u00B0"},
        {L"\u00E2", L"\u2248"},
        {L"\u00C2\u00B2", L"\u00B2"},
        {L"\u00C2\u00B3", L"\u00B3"},
        {L"\u00CE\u0094", L"\u0394"},
    };
    for (const auto& [from, to] : kReplacements)
        CUtils::ReplaceAllSubstrings(text, from, to);
    return text;
}

TACBoundingBox CDocumentCreatorBase::GetDocumentAABB(CACDocument& document, double scale,
    const TACTransformation& transformation, double& maxTextSize, const TACBoundingBox& clip)
{
    // The run adds to m_createdDocumentAABB, so the box of earlier creations is set aside and put
    // back afterwards.
    const TACBoundingBox saved = m_createdDocumentAABB;
    m_createdDocumentAABB = TACBoundingBox{};
    std::vector<TTextureImageInfo> pictures;
    CKXDummyProgressListener listener;
    // Goes through the virtual CreateDocument, so what a concrete creator adds by ExtendCreatedBox
    // is measured too. The result code is not looked at: after a failed run the box covers what
    // was reached. The pictures list is only there to satisfy the signature.
    CreateDocument(document, std::string(), scale, transformation, true, false, maxTextSize, pictures, listener, 0,
        clip);
    const TACBoundingBox measured = m_createdDocumentAABB;
    m_createdDocumentAABB = saved;
    return measured;
}
