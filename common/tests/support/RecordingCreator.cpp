/*
 * Each override turns its arguments into one line of text and passes it to Log, which appends it
 * to `calls` and looks up the result that the test set for that operation. Element creations and
 * CreateGroups return this result, while the layer, line type, floor and scale queries answer from
 * the test's fields. CreateDocument, PrepareBaseTransformation and NewGroupForAllplan log first
 * and then run the base class's code, so overrides called from there appear after the line of
 * their caller. The operation name ends at the first space of a line, which CallsOf and Operations
 * rely on.
 */
#include "support/RecordingCreator.h"

#include <cstdint>
#include <cstdio>

#include "Drawing/CACDimension.h"
#include "Drawing/CACDocumentElement.h"
#include "Drawing/CACHatch.h"
#include "Drawing/CACPath.h"
#include "Drawing/CACSpline.h"
#include "Drawing/CACText.h"
#include "Library/utils.h"

namespace korvex::test {

std::string Text(double value)
{
    // %g keeps six significant digits, so 1234567 becomes 1.23457e+06 and values that differ only
    // beyond the sixth digit log alike. Even a negative number with a three-digit exponent fits
    // the buffer.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

std::string Text(const Point3DKX& point)
{
    return "(" + Text(point.x) + "," + Text(point.y) + "," + Text(point.z) + ")";
}

std::string Text(const TACDrawAttributes& attributes)
{
    char colour[16];
    // Six is the minimum width: 255 gives 0000FF, and a value with higher bits set prints more
    // digits instead of being cut.
    std::snprintf(colour, sizeof colour, "%06X", static_cast<unsigned>(attributes.color));
    return std::string("{") + colour + " " + Text(attributes.lineWidth) + " " + std::to_string(attributes.lineType) +
        " " + Text(attributes.fontSize) + " '" + attributes.fontFamily + "' " + std::to_string(attributes.pen) + " " +
        Text(attributes.scale) + "}";
}

std::string Text(const TACTransformation& transformation)
{
    // m10 comes before m01: with m00=1, m10=2, m01=3, m11=4 and no shift the text is [1 2 3 4 0
    // 0].
    return "[" + Text(transformation.m00) + " " + Text(transformation.m10) + " " + Text(transformation.m01) + " " +
        Text(transformation.m11) + " " + Text(transformation.tx) + " " + Text(transformation.ty) + "]";
}

namespace {

std::string Handle(const void* group)
{
    // The pointer's own number is the name, so the first group from NewElementsGroup reads g1 and
    // a null group g0.
    return "g" + std::to_string(reinterpret_cast<uintptr_t>(group));
}

// Layer, floor, attributes and group, as every creation ends.
std::string Placement(int32_t layer, int16_t floor, const TACDrawAttributes& attributes, void* group)
{
    // Begins with a space, so callers append it directly to their last argument.
    return " layer " + std::to_string(layer) + " floor " + std::to_string(floor) + " " + Text(attributes) + " " +
        Handle(group);
}

std::string Utf8(const std::wstring& text)
{
    return CUtils::WstringToStringUTF8(text);
}

std::string Row(const CACDocumentElement& element)
{
    // An element is identified by its parsed row alone, such as @12; its geometry is not part of
    // the line.
    return "@" + std::to_string(element.GetParsedPositionRow());
}

} // namespace

// The line is stored before the failure lookup, so a creation that is made to fail is still found
// in `calls`. With failures["CreateArcElement"] = 7, each arc is logged and returns 7. Callers
// that drop the result, such as GetLayerIndex or CreateDocument, are not affected by an entry for
// their name. An operation without arguments gets no trailing space.
int RecordingCreator::Log(const std::string& operation, const std::string& arguments)
{
    calls.push_back(arguments.empty() ? operation : operation + " " + arguments);
    const auto failure = failures.find(operation);
    return failure == failures.end() ? 0 : failure->second;
}

// Compares the whole first word, so "CreateLine" does not match a CreateLineElement call. For a
// line without arguments find gives npos and compare takes the full line. The result follows the
// order of the calls, not of the names, and a name passed twice returns its calls twice.
std::vector<std::string> RecordingCreator::CallsOf(std::initializer_list<std::string> operations) const
{
    std::vector<std::string> found;
    for (const std::string& call : calls)
        for (const std::string& operation : operations)
            if (call.compare(0, call.find(' '), operation) == 0)
                found.push_back(call);
    return found;
}

std::vector<std::string> RecordingCreator::Operations() const
{
    std::vector<std::string> names;
    for (const std::string& call : calls)
        names.push_back(call.substr(0, call.find(' ')));
    return names;
}

int RecordingCreator::CreateDocument(CACDocument& document, const std::string& name, double scale,
    const TACTransformation& transformation, bool boxOnly, bool createShapes, double& maxTextSize,
    std::vector<TTextureImageInfo>& pictures, MKXProgressListener& listener, int32_t reserved,
    const TACBoundingBox& clip)
{
    // Just the scale and the two flags are logged, and a flag leaves no trace when false. The
    // result comes from CreateDocumentInternal, so an entry in `failures` for this operation has
    // no effect.
    Log("CreateDocument", Text(scale) + (boxOnly ? " boxOnly" : "") + (createShapes ? " shapes" : ""));
    return CreateDocumentInternal(document, name, scale, transformation, boxOnly, createShapes, maxTextSize,
        pictures, listener, reserved, clip);
}

TACTransformation RecordingCreator::PrepareBaseTransformation(double scale, double originX, double originY)
{
    Log("PrepareBaseTransformation", Text(scale) + " " + Text(originX) + " " + Text(originY));
    return CDocumentCreatorBase::PrepareBaseTransformation(scale, originX, originY);
}

int16_t RecordingCreator::GetFloorIndex()
{
    Log("GetFloorIndex", "");
    return floor;
}

double RecordingCreator::GetDrawingScale()
{
    Log("GetDrawingScale", "");
    return drawingScale;
}

int RecordingCreator::CreateHatchElement(const TACTransformation& transformation, CACHatch& hatch, int32_t layer,
    int16_t floor, const TACDrawAttributes& attributes, void* group)
{
    return Log("CreateHatchElement",
        Text(transformation) + " " + Row(hatch) + Placement(layer, floor, attributes, group));
}

int32_t RecordingCreator::GetLayerIndex(const std::wstring& name, const std::wstring& sameName)
{
    // sameName is logged but plays no part in the lookup, which uses `name` alone. Using find
    // keeps unknown names from being added to the test's map.
    Log("GetLayerIndex", Utf8(name) + " " + Utf8(sameName));
    const auto found = layers.find(name);
    return found == layers.end() ? 0 : found->second;
}

int RecordingCreator::CreatePathElement(const TACTransformation& transformation, CACPath& path, int32_t layer,
    int16_t floor, const TACDrawAttributes& attributes, void* group)
{
    return Log("CreatePathElement", Text(transformation) + " " + Row(path) + Placement(layer, floor, attributes, group));
}

int RecordingCreator::CreateSplineElement(const TACTransformation& transformation, CACSpline& spline,
    int32_t layer, int16_t floor, const TACDrawAttributes& attributes, void* group)
{
    return Log("CreateSplineElement",
        Text(transformation) + " " + Row(spline) + Placement(layer, floor, attributes, group));
}

int16_t RecordingCreator::GetLineTypeIndex(std::wstring name, const TACLineTypeDef* definition, double size,
    double scale)
{
    // Of the definition, only its presence is logged, as the word "defined". The answer is the
    // same index for every name.
    Log("GetLineTypeIndex",
        Utf8(name) + (definition != nullptr ? " defined " : " ") + Text(size) + " " + Text(scale));
    return lineType;
}

int RecordingCreator::CreateLineElement(const Point3DKX& start, const Point3DKX& end, int32_t layer, int16_t floor,
    const TACDrawAttributes& attributes, void* group)
{
    return Log("CreateLineElement", Text(start) + " " + Text(end) + Placement(layer, floor, attributes, group));
}

int RecordingCreator::CreatePolylineElement(CACDocument&, const std::vector<Point3DKX>& points, int32_t layer,
    int16_t floor, const TACDrawAttributes& attributes, void* group)
{
    // The points follow each other without a separator, as in (0,0,0)(1,0,0). An empty list leaves
    // two spaces before "layer", since Placement brings its own.
    std::string listed;
    for (const Point3DKX& point : points)
        listed += Text(point);
    return Log("CreatePolylineElement", listed + Placement(layer, floor, attributes, group));
}

int RecordingCreator::CreateArcElement(const Point3DKX& centre, double radius, double startAngle, double endAngle,
    double axisRatio, int32_t layer, int16_t floor, const TACDrawAttributes& attributes, void* group)
{
    return Log("CreateArcElement", Text(centre) + " " + Text(radius) + " " + Text(startAngle) + " " +
            Text(endAngle) + " " + Text(axisRatio) + Placement(layer, floor, attributes, group));
}

int RecordingCreator::CreateCircleElement(const Point3DKX& centre, double radius, double axisAngle,
    double axisRatio, int32_t layer, int16_t floor, const TACDrawAttributes& attributes, void* group)
{
    return Log("CreateCircleElement", Text(centre) + " " + Text(radius) + " " + Text(axisAngle) + " " +
            Text(axisRatio) + Placement(layer, floor, attributes, group));
}

int RecordingCreator::CreateTextElement(CACText&, std::wstring text, const Point3DKX& position, double size,
    const TACTransformation& transformation, double scale, double angle, int32_t layer, int16_t floor,
    const TACDrawAttributes& attributes, void* group)
{
    // The text stands between quotes but is not escaped, so it may itself hold spaces or quotes;
    // the operation name is still read correctly because it comes first. No row is logged here, so
    // a text is recognised by its content and position.
    return Log("CreateTextElement", "'" + Utf8(text) + "' " + Text(position) + " " + Text(size) + " " +
            Text(transformation) + " " + Text(scale) + " " + Text(angle) + Placement(layer, floor, attributes, group));
}

int RecordingCreator::CreateMultiLeaderElement(CACMultiLeader&, std::wstring text, const Point3DKX& position,
    double size, const TACTransformation& transformation, double scale, double angle, int32_t layer, int16_t floor,
    const TACDrawAttributes& attributes, void* group)
{
    return Log("CreateMultiLeaderElement", "'" + Utf8(text) + "' " + Text(position) + " " + Text(size) + " " +
            Text(transformation) + " " + Text(scale) + " " + Text(angle) + Placement(layer, floor, attributes, group));
}

int RecordingCreator::CreatePictureElement(const Point3DKX& centre, const Point3DKX& corner, double width,
    double height, double angle, const std::wstring& path, int32_t layer, int16_t floor, void* group)
{
    // The ending is spelled out here because a picture has no attributes to give to Placement.
    return Log("CreatePictureElement", Text(centre) + " " + Text(corner) + " " + Text(width) + " " + Text(height) +
            " " + Text(angle) + " '" + Utf8(path) + "' layer " + std::to_string(layer) + " floor " +
            std::to_string(floor) + " " + Handle(group));
}

// The counter is raised before use, so handles start at 1 and differ from a null group. Deleting a
// group does not lower it, so a handle is not reused within one creator.
void* RecordingCreator::NewElementsGroup(std::vector<void*>& groups)
{
    // Handles are numbers, never dereferenced.
    void* group = reinterpret_cast<void*>(static_cast<uintptr_t>(++m_groupsMade));
    groups.push_back(group);
    Log("NewElementsGroup", Handle(group));
    return group;
}

void RecordingCreator::DeleteElementsGroup(void* group)
{
    // There is no memory behind a handle, so logging is all that deletion needs.
    Log("DeleteElementsGroup", Handle(group));
}

void RecordingCreator::NewGroupForAllplan(std::vector<void*>& groups, void*& group)
{
    // `group` is passed by reference and the base class may replace it, so the line holds the
    // handle that came in.
    Log("NewGroupForAllplan", Handle(group));
    CDocumentCreatorBase::NewGroupForAllplan(groups, group);
}

int RecordingCreator::CreateGroups(std::vector<void*>& groups, MKXProgressListener&)
{
    // Logs the number of groups, not their handles; the list stays as it was and the listener gets
    // no report.
    return Log("CreateGroups", std::to_string(groups.size()));
}

int RecordingCreator::CreateDimensionElement(const TACTransformation& transformation, CACDimension& dimension,
    int32_t layer, int16_t floor, const TACDrawAttributes& attributes, void* group)
{
    return Log("CreateDimensionElement",
        Text(transformation) + " " + Row(dimension) + Placement(layer, floor, attributes, group));
}

void RecordingCreator::ApplyColorPen(int32_t reserved, CACDocumentElement& element, TACDrawAttributes& attributes)
{
    // The attributes are logged as they arrive and left unchanged, so the caller goes on with the
    // same colour and pen.
    Log("ApplyColorPen", std::to_string(reserved) + " " + Row(element) + " " + Text(attributes));
}

} // namespace korvex::test
