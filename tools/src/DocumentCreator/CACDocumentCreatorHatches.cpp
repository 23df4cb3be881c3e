// Hatches as host hatches: the fill (a vector fill made from the hatch pattern,
// or the project's solid fill), the pen, and one host hatch per outer loop with
// its holes.
#include "DocumentCreator/CACDocumentCreator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Binding/OwnResources.h"
#include "Config/KXLogger.h"
#include "DocumentCreator/CreatorParts.h"
#include "HostUtils/FieldText.h"
#include "DocumentCreator/HostHandles.h"
#include "DocumentCreator/PolygonLoops.h"
#include "Drawing/CACHatch.h"
#include "Drawing/TACTransformation.h"
#include "GS/UniString.h"
#include "Library/utils.h"

namespace {

constexpr double kDegree = 0.017453292519943295;
constexpr Int16 kLightPen = 82;
constexpr Int16 kBackgroundPen = 121;
// Colours nearer white than this are drawn with the light pen.
constexpr double kNearWhite = 0.25;
constexpr Int32 kSolidFill = 2;
constexpr Int32 kVectorFill = 0;
constexpr UInt16 kVectorFillFlags = 5;
// Compared after the division by the pattern scale, so the limit is in pattern units and not in
// drawing units.
constexpr double kAcrossLimit = 0.001;
// A dash of length 0 is a dot. It is stored as a tiny length above zero, so each part in the list
// keeps a length, and a turned line gets a value of its own.
constexpr double kEmptyDash = 1e-14;
constexpr double kEmptyReversedDash = 1e-15;

// A pattern scale the fill can divide by: 0 (the DXF default) or a non-finite one is 1.
double UsablePatternScale(double scale)
{
    // The test for 0 is exact, so a very small scale is kept. A negative one is kept too.
    return scale == 0.0 || !std::isfinite(scale) ? 1.0 : scale;
}

// The fill line of a pattern line, its dashes appended to `lengths`.
Host::FillLine FillLineOf(const HatchPatternLine& line, double originX, double originY, double scale,
    std::vector<double>& lengths)
{
    Host::FillLine fill;
    // The base point is taken relative to the first pattern line, whose own offset is therefore 0.
    // With a base of 10, an origin of 4 and a scale of 2 the offset is 3.
    fill.offsetX = (line.baseX - originX) / scale;
    fill.offsetY = (line.baseY - originY) / scale;
    // A negative entry is a gap. A pattern line that begins with a gap is turned by 180 degrees
    // and its dashes are read from the back, so that a dash comes first: {-2, 3} is stored as 3,
    // 2. The signs are dropped, so only the order tells dashes from gaps.
    const bool turned = !line.dashes.empty() && line.dashes.front() < 0.0;
    // The part count is a 16-bit field: entries past 65535 are left out, and the reversed reading
    // starts at the last entry kept.
    const std::size_t count = std::min<std::size_t>(line.dashes.size(), UINT16_MAX);
    // All lines of a pattern share one list of lengths. The offset has to be taken before this
    // line's dashes are appended, because it is the index of the first of them.
    fill.partOffset = static_cast<Int32>(lengths.size());
    fill.partCount = static_cast<UInt16>(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double dash = std::fabs(turned ? line.dashes[count - 1 - i] : line.dashes[i]);
        lengths.push_back((dash == 0.0 ? (turned ? kEmptyReversedDash : kEmptyDash) : dash) / scale);
    }
    const double angle = ((turned ? 180.0 : 0.0) + line.angle) * kDegree;
    fill.direction = angle;
    // The step to the next parallel line is turned into the line's own frame, as a part along the
    // line and a part across it. At angle 0 a step of (1, 2) gives along 1 and across 2. For a
    // turned line the angle is 180 and the same step gives -1 and -2.
    double along = line.offsetX * std::cos(angle) + line.offsetY * std::sin(angle);
    double across = line.offsetY * std::cos(angle) - line.offsetX * std::sin(angle);
    // Parallel lines repeat to both sides, so a step and its opposite describe the same family.
    // Both parts change sign together: -1 and -2 become 1 and 2 again, and the turn does not alter
    // the spacing.
    if (across < 0.0) {
        along = -along;
        across = -across;
    }
    along /= scale;
    across /= scale;
    // A step that runs almost wholly along the line would leave a spacing near zero. The two parts
    // change places then: along 5 and across 0 give a frequency of 5 and an offset of 0.
    if (across <= kAcrossLimit)
        std::swap(along, across);
    fill.frequency = across;
    fill.offset = along;
    return fill;
}

} // namespace

// Goes through the fill attributes from index 1 up and keeps the last solid one, as the loop does
// not stop at a match. An index that cannot be read is passed over. Without a solid fill the
// answer is 1.
Int16 CACDocumentCreator::FindSolidFill()
{
    Int32 count = 0;
    ACAPI_Attribute_GetNum(Host::FillAttribute, &count);
    Int16 solid = 1;
    for (Int32 index = 1; index <= count; ++index) {
        API_Attribute fill{};
        fill.header.type = Host::FillAttribute;
        fill.header.index = static_cast<Int16>(index);
        if (ACAPI_Attribute_Get(&fill) == NoError && fill.fill.kind == kSolidFill)
            solid = static_cast<Int16>(index);
    }
    return solid;
}

// Needs at least one pattern line, because the first one gives the origin of all the others.
// CreateHatchElement calls it only for a hatch that has them.
Int16 CACDocumentCreator::MakeVectorFill(const TACTransformation& transformation, const CACHatch& hatch)
{
    // One factor for both directions, the mean of two sums of matrix entries. The identity gives
    // (1 + 1) / 2 = 1, and a plain doubling gives 2.
    const double transformationScale =
        (std::fabs(transformation.m11 + transformation.m10) + std::fabs(transformation.m01 + transformation.m00)) * 0.5;
    const double scale = UsablePatternScale(hatch.patternScale);
    std::string name = CUtils::WstringToStringUTF8(hatch.patternName);
    // The scale becomes part of the name unless it is 1, so the same pattern at two scales gives
    // two differently named fills.
    if (scale != 1.0) {
        name += ' ';
        name += CUtils::FromDouble(scale);
    }
    API_Attribute attribute{};
    attribute.header.type = Host::FillAttribute;
    attribute.header.flags = kVectorFillFlags;
    CopyToField(GS::UniString::FromUtf8(name), attribute.header.name, sizeof(attribute.header.name));
    attribute.fill.kind = kVectorFill;
    // FillLineOf has divided the line data by the pattern scale, and the spacing brings it back
    // together with the drawing's own scale. A step of 6 at pattern scale 2 is stored as 3, with a
    // spacing of 2 under the identity.
    attribute.fill.spacingX = transformationScale * scale;
    attribute.fill.spacingY = transformationScale * scale;
    attribute.fill.lineCount = static_cast<Int32>(hatch.patternLines.size());

    std::vector<Host::FillLine> lines;
    std::vector<double> lengths;
    const HatchPatternLine& first = hatch.patternLines.front();
    for (const HatchPatternLine& line : hatch.patternLines)
        lines.push_back(FillLineOf(line, first.baseX, first.baseY, scale, lengths));
    API_AttributeDef definition{};
    definition.fillLines = NewItemsHandle<Host::FillLine>(lines.size());
    definition.lineLengths = NewItemsHandle<double>(lengths.size());
    // A pattern of unbroken lines has no lengths, so a null lengths handle is an error only when
    // there was something to store.
    if (definition.fillLines == nullptr || (definition.lineLengths == nullptr && !lengths.empty())) {
        ACAPI_DisposeAttrDefsHdls(&definition);
        AlertHostError("Memory full", APIERR_MEMFULL);
        // The hatch still shows, solid.
        return FindSolidFill();
    }
    std::copy(lines.begin(), lines.end(), *definition.fillLines);
    if (!lengths.empty())
        std::copy(lengths.begin(), lengths.end(), *definition.lineLengths);
    GSErrCode error = Host_CreateAttributeWithDef(&attribute, &definition);
    // A fill that exists already is overwritten with the same definition, so importing a pattern
    // again updates it.
    if (error == APIERR_ATTREXIST)
        error = Host_ModifyAttributeWithDef(&attribute, &definition);
    // The handles are needed by both the create and the modify call, so they are released only
    // after the second.
    ACAPI_DisposeAttrDefsHdls(&definition);
    if (error != NoError)
        AlertHostError("Error while creating the vectorial fill", error);
    else
        DBPrintf("The vectorial fill \"Training Vector\" was created successfully!");
    return attribute.header.index;
}

int CACDocumentCreator::CreateHatchElement(const TACTransformation& transformation, CACHatch& hatch, int32_t layer,
    int16_t floor, const TACDrawAttributes& attributes, void* group)
{
    const Int16 fill = hatch.patternLines.empty() ? FindSolidFill() : MakeVectorFill(transformation, hatch);
    const NearestPen::RGBColor color{hatch.fillRed / 255.0, hatch.fillGreen / 255.0, hatch.fillBlue / 255.0};
    TACDrawAttributes own = attributes;
    // The distance from white in RGB space, with channels from 0 to 1. A grey of 230 lies about
    // 0.17 away and gets the light pen. A grey of 200 lies about 0.37 away and gets the nearest
    // pen.
    const double fromWhite = std::sqrt(std::pow(color.r - 1.0, 2) + std::pow(color.g - 1.0, 2) + std::pow(color.b - 1.0, 2));
    own.pen = fromWhite > kNearWhite ? m_attributeCreator.GetNearestPen(color) : kLightPen;
    return CreateHatchWithFill(transformation, hatch, layer, floor, own, group, fill);
}

int CACDocumentCreator::CreateHatchWithFill(const TACTransformation& transformation, CACHatch& hatch, int32_t layer,
    int16_t floor, const TACDrawAttributes& attributes, void* group, Int16 fill)
{
    API_Element record{};
    record.header.type = Host::HatchElement;
    API_ElementMemo defaults{};
    // Only the record's defaults are used. The memo that comes with them is released at once,
    // since each group of loops below fills its own.
    if (ACAPI_Element_GetDefaults(&record, &defaults) == NoError)
        Host_DisposeMemo(&defaults);
    // Comes after the defaults have been read, which would otherwise replace the layer and floor
    // set here.
    FillHead(record, Host::HatchElement, layer, floor);
    Host::HatchData& data = record.hatch;
    data.contourPen = kLightPen;
    data.fillPen = kLightPen;
    if (const Int32 pen = PenOf(attributes); pen >= 0) {
        data.contourPen = static_cast<Int16>(pen);
        data.fillPen = static_cast<Int16>(pen);
    }
    data.backgroundPen = kBackgroundPen;
    data.fill = fill;
    const double angle = hatch.patternAngle * kDegree;
    // A rotation matrix, row by row: a pattern angle of 90 degrees gives 0, -1, 1, 0.
    data.orientation[0] = std::cos(angle);
    data.orientation[1] = -std::sin(angle);
    data.orientation[2] = std::sin(angle);
    data.orientation[3] = std::cos(angle);
    data.subType = 0;
    data.fillOriented = true;
    data.textSize = 0.1;
    data.minimumAngle = 45.0;
    data.maximumAngle = 179.0;
    data.areaFactor = 2.0;
    data.offsetX = 0.0;
    data.offsetY = 0.0;
    data.displayFlags = 8;
    if (hatch.boundary == nullptr)
        return 0;

    // The loops are cleaned and reordered in a copy, so the hatch keeps its boundary as it was
    // read.
    std::vector<TACSubPath> loops = hatch.boundary->subpaths;
    for (TACSubPath& loop : loops)
        PolygonLoops::CleanLoop(loop);
    loops = PolygonLoops::ReorderLoops(loops, PolygonLoops::FindContainmentPairs(loops));
    // The pairs hold loop indexes, which the reordering has changed, so they have to be found
    // again before the loops are grouped.
    const auto pairs = PolygonLoops::FindContainmentPairs(loops);
    for (const std::vector<int32_t>& members : PolygonLoops::GroupLoops(loops.size(), pairs)) {
        PolygonBoundary part;
        for (const int32_t index : members) {
            part.loops.push_back(loops[index]);
            // Counted from the cleaned loops, because CreatePolygonElement compares these totals
            // with the coordinates it writes.
            const PolygonLoops::Counts counts = PolygonLoops::CountLoop(loops[index]);
            part.declaredCoordinates += counts.coordinates;
            part.declaredArcs += counts.arcs;
        }
        // Each group gets a fresh memo, released at the end of its turn, while the record is used
        // again with new counts.
        API_ElementMemo memo{};
        ScopedMemo release(memo);
        int32_t coordinates = 0, arcs = 0;
        const PolygonCounts counts{&data.coordCount, &data.contourCount, &data.arcCount};
        // The call sets the coordinate count before the second test reads it. A group with fewer
        // than 2 coordinates left has nothing to draw and is not logged.
        if (!CreatePolygonElement(transformation, part, record, counts, memo, coordinates, arcs, attributes, group) &&
            coordinates >= 2)
            KX_LOG(true, "Hatch of {0} loops was not created", members.size());
    }
    return 0;
}
