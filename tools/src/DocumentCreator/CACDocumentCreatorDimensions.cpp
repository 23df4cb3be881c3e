// Linear and angular dimensions as host dimensions. Radial dimensions carry no
// geometry in the document and are not created.
#include "DocumentCreator/CACDocumentCreator.h"

#include <algorithm>
#include <cstring>

#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Config/KXLogger.h"
#include "DocumentCreator/CreatorParts.h"
#include "HostUtils/FieldText.h"
#include "DocumentCreator/HostHandles.h"
#include "Drawing/CACDimension.h"
#include "Drawing/TACTransformation.h"
#include "GS/UniString.h"
#include "Library/utils.h"

namespace {

// Factor for text heights and witness lengths: a text height of 25 in the document becomes 2.5 in
// the record.
constexpr double kTenth = 0.1;
constexpr double kHundredth = 0.01;
// In document units, before kTenth is applied, so it reaches the record as 1.25.
constexpr double kDefaultWitness = 12.5;
constexpr Int32 kDimensionPointKind = 2;
// The shares along the arc of an angular dimension's four points.
constexpr double kAngleShares[] = {0.2, 0.3, 0.8, 1.0};
constexpr double kAngleLayout = 0.2;

// The coordinates are taken by value and transformed in place, so the document's own numbers stay
// unchanged.
Host::Coord Mapped(const TACTransformation& transformation, double x, double y)
{
    transformation.Apply(x, y);
    return {x, y};
}

Host::Coord Mapped(const TACTransformation& transformation, const Point3DKX& point)
{
    return Mapped(transformation, point.x, point.y);
}

// The custom text with its line breaks as carriage returns, in the user's code page.
std::string CustomText(const CACDimension& dimension)
{
    // The line breaks are replaced while the text is still wide; the conversion to the code page
    // comes last.
    return CUtils::WstringToStringUserCP(WithLineBreaks(dimension.text));
}

void CopyCustomText(const CACDimension& dimension, bool& flag, char* field, std::size_t capacity)
{
    // The flag tells the host whether to show this text. Without a text the field is not written
    // and keeps the zeros of the fresh record.
    flag = !dimension.text.empty();
    if (flag)
        CopyToField(GS::UniString(CustomText(dimension).c_str()), field, capacity);
}

// The two measured points: the definition points when there are two, else the line's ends.
std::pair<Host::Coord, Host::Coord> MeasuredPoints(const TACTransformation& transformation, const CACDimension& dimension)
{
    // Points after the second are ignored. With one point or none, both points come from the line,
    // so a definition point is never paired with a line end.
    if (dimension.definitionPoints.size() >= 2)
        return {Mapped(transformation, dimension.definitionPoints[0]), Mapped(transformation, dimension.definitionPoints[1])};
    return {Mapped(transformation, dimension.start), Mapped(transformation, dimension.end)};
}

// What linear and angular dimensions share: the three pens (all the draw
// attributes' pen when set), the text position, the custom text, the witness
// length and the text size.
template <typename Record>
void FillShared(Record& record, const TACDrawAttributes& attributes, const Int16 (&pens)[3], Host::Coord textPosition,
    const CACDimension& dimension, double witness)
{
    // A pen of -1 selects the caller's three defaults; there is no lookup by colour here. Any
    // other pen replaces all three at once.
    const bool ownPen = attributes.pen != -1;
    record.witnessPen = ownPen ? static_cast<Int16>(attributes.pen) : pens[0];
    record.markerPen = ownPen ? static_cast<Int16>(attributes.pen) : pens[1];
    record.textPen = ownPen ? static_cast<Int16>(attributes.pen) : pens[2];
    record.textPosition = textPosition;
    // The capacity is taken from the record's own array, so it stays right for both record types
    // this template is used with.
    CopyCustomText(dimension, record.customText, record.text, sizeof(record.text));
    record.witnessLength = witness;
    record.textSize = dimension.textHeight * kTenth;
}

// A dimension is an annotation: one the host refuses is left out, and the
// drawing it belongs to is placed all the same.
int CreateIgnoringRefusal(API_Element& record, API_ElementMemo& memo)
{
    // The error is only logged and the answer is still 0, so the walk does not take a refused
    // dimension for a failed placement.
    if (const GSErrCode error = ACAPI_Element_Create(&record, &memo); error != NoError)
        KX_LOG(false, "CACDocumentCreator: the host refused a dimension: error {0}", static_cast<int>(error));
    return 0;
}

} // namespace

// Fills either an angular or a linear record. The group parameter is unused, so a dimension does
// not join the host group of the elements around it.
int CACDocumentCreator::CreateDimensionElement(const TACTransformation& transformation, CACDimension& dimension,
    int32_t layer, int16_t floor, const TACDrawAttributes& attributes, void*)
{
    if (dimension.kind == CACDimension::ERadial)
        return 0;
    API_Element record{};
    API_ElementMemo memo{};
    // Set up before any handle is put into the memo, so that every return below, the early one for
    // lack of memory included, passes through its destructor.
    ScopedMemo release(memo);
    const Host::Coord textPosition = Mapped(transformation, dimension.textX, dimension.textY);
    // Only a negative offset takes the default: -1 gives 12.5 * 0.1 = 1.25, 20 gives 2.0, and 0
    // stays 0. The linear branch alone uses this value; the angular one scales its offset
    // directly.
    const double witness = (dimension.extensionLineOffset < 0.0 ? kDefaultWitness : dimension.extensionLineOffset) * kTenth;
    if (dimension.kind == CACDimension::EAngular) {
        FillHead(record, Host::AngleDimensionElement, layer, floor);
        Host::AngleDimensionData& angle = record.angleDimension;
        FillShared(angle, attributes, {1, 45, 46}, textPosition, dimension, dimension.extensionLineOffset * kTenth);
        angle.markerKind = 2;
        angle.witnessKind = 1;
        angle.textKind = 0;
        angle.arcKind = 1;
        angle.extensionKind = 2;
        angle.layoutFactor = kAngleLayout;
        const std::vector<Point3DKX>& points = dimension.definitionPoints;
        // Two points are needed for each side of the angle. With fewer than four, hasPoints stays
        // false from the zeroed record, and the dimension is still offered to the host.
        if (points.size() >= 4) {
            angle.hasPoints = true;
            angle.origin = Mapped(transformation, dimension.start);
            // The points are used in pairs: 0 and 1 are base and end of the first side, 2 and 3
            // those of the second.
            angle.firstBase = Mapped(transformation, points[0]);
            angle.firstEnd = Mapped(transformation, points[1]);
            angle.secondBase = Mapped(transformation, points[2]);
            angle.secondEnd = Mapped(transformation, points[3]);
            angle.firstBaseShare = kAngleShares[0];
            angle.firstEndShare = kAngleShares[1];
            angle.secondBaseShare = kAngleShares[2];
            angle.secondEndShare = kAngleShares[3];
        }
        return CreateIgnoringRefusal(record, memo);
    }
    FillHead(record, Host::DimensionElement, layer, floor);
    Host::DimensionData& linear = record.dimension;
    // The same numbers as for the angular record, but with 46 for the marker and 45 for the text,
    // the other way round.
    FillShared(linear, attributes, {1, 46, 45}, textPosition, dimension, witness);
    linear.markerType = 2;
    linear.textPlacement = 3;
    linear.textPlacementFactor = 1.0;
    // Every kind other than horizontal and vertical gets 0 and relies on the direction set below.
    linear.orientation = dimension.kind == CACDimension::EHorizontal ? 1 : dimension.kind == CACDimension::EVertical ? 2 : 0;
    const auto [a, b] = MeasuredPoints(transformation, dimension);
    const double dx = b.x - a.x, dy = b.y - a.y;
    linear.referencePoint = a;
    // The vector from the first to the second measured point, not brought to unit length.
    linear.direction = {dx, dy};
    linear.pointCount = 2;
    // The count above and the size of this handle must agree, and the loop below fills exactly
    // these two points.
    memo.dimensionPoints = NewItemsHandle<Host::DimensionPoint>(2);
    // Unlike a refusal by the host, a lack of memory is returned as an error.
    if (memo.dimensionPoints == nullptr)
        return APIERR_MEMFULL;
    for (int i = 0; i < 2; ++i) {
        Host::DimensionPoint& point = (*memo.dimensionPoints)[i];
        point.kind = kDimensionPointKind;
        point.measured = i == 0 ? a : b;
        // Moves the point at right angles to the measured direction, by the full measured
        // distance. For a = (0, 0) and b = (4, 0), dx is 4 and dy is 0, so the positions are (0,
        // -4) and (4, -4).
        point.position = {point.measured.x + dy, point.measured.y - dx};
        point.extension = dimension.dimensionLineExtension * kHundredth;
        // Each point repeats the custom text of the record, so this has to follow FillShared,
        // which sets both the flag and the text.
        point.customText = linear.customText;
        // The size is that of the point's field, so the record's text array must be at least as
        // large.
        std::memcpy(point.text, linear.text, sizeof(point.text));
        point.textPosition = textPosition;
    }
    return CreateIgnoringRefusal(record, memo);
}
