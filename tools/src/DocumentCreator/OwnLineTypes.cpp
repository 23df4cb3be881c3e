/*
 * Keeps a fixed table of symbol line types and writes an entry to the host when no line type of
 * its name is there yet. Small builders fill the line items of the table, EnsureOwnLineType does
 * the look-up and the writing, and the Create functions each pass it one entry. Entries are picked
 * by position, so reordering the table means changing OwnLineTypeFor and the Create functions with
 * it.
 */
#include "DocumentCreator/OwnLineTypes.h"

#include <cstring>

#include "Api/AttributeTypes.h"
#include "HostUtils/FieldText.h"
#include "DocumentCreator/LineTypeHost.h"
#include "GS/UniString.h"

namespace {

enum ItemKind : Int32 { Separator = 1, CentreLine = 3, ParallelLine = 6, Line = 7, Circle = 8, Arc = 9 };

Host::LineItem LineFrom(double x1, double y1, double x2, double y2)
{
    Host::LineItem item;
    item.kind = Line;
    item.begin = {x1, y1};
    item.end = {x2, y2};
    return item;
}

// The begin field holds the arc's centre, and the angles are in radians. The first insulation arc
// shows it: centre (0, -0.0341), radius 0.025 and end angle 0.413 lead to about (0.0229, -0.024),
// where the second line ends.
Host::LineItem ArcAround(double x, double y, double radius, double beginAngle, double endAngle)
{
    Host::LineItem item;
    item.kind = Arc;
    item.begin = {x, y};
    item.radius = radius;
    item.beginAngle = beginAngle;
    item.endAngle = endAngle;
    return item;
}

// The end point and the angles are not set here and keep the defaults of the item.
Host::LineItem Along(Int32 kind, double centreOffset, double length, Host::Coord begin = {}, double radius = 0.0)
{
    Host::LineItem item;
    item.kind = kind;
    item.centreOffset = centreOffset;
    item.length = length;
    item.begin = begin;
    item.radius = radius;
    return item;
}

void EnsureOwnLineType(const OwnLineType& own)
{
    const std::wstring name = GS::UniString::FromUtf8(own.name).ToWide();
    // A line type already there under this name is left as it is, even if its items differ, so a
    // change to the table does not reach a project that has the old one.
    if (LineTypeHost::FindByName(name) != 0)
        return;
    GSHandle items = LineTypeHost::NewItems(own.items.size(), sizeof(Host::LineItem));
    if (items == nullptr)
        return;
    // This copies raw bytes, so Host::LineItem must stay trivially copyable.
    std::memcpy(*items, own.items.data(), own.items.size() * sizeof(Host::LineItem));
    API_Attribute attribute{};
    attribute.header.type = Host::LineTypeAttribute;
    attribute.header.flags = own.flags;
    CopyToField(GS::UniString::FromUtf8(own.name), attribute.header.name, sizeof(attribute.header.name));
    attribute.lineType.defineScale = own.defineScale;
    attribute.lineType.period = own.period;
    attribute.lineType.height = own.height;
    attribute.lineType.kind = 2;
    // The longest list in the table has five items, far below the 16-bit limit.
    attribute.lineType.itemCount = static_cast<UInt16>(own.items.size());
    API_AttributeDef definition{};
    definition.lineItems = reinterpret_cast<Host::LineItem**>(items);
    LineTypeHost::Write(attribute, definition);
}

const OwnLineType& Own(std::size_t index)
{
    return OwnLineTypes()[index];
}

} // namespace

const std::vector<OwnLineType>& OwnLineTypes()
{
    // Built on the first call and kept, so the references handed out stay valid. Sizes within an
    // entry depend on each other: in the squares 16.933 plus the side 2.822 makes the period
    // 19.756, and in the circles x = 18.344 is 16.933 plus the radius 1.411, with one more radius
    // reaching the period. Change them together.
    static const std::vector<OwnLineType> types{
        {"Korvex Insulation", 2, 1.0, 0.05, 0.118241972573208,
            {LineFrom(0.027099892714961, -0.023989346174189, 0.047900077995235, 0.023989336705741),
                LineFrom(0.002099905602475, 0.023989336705741, 0.022900072137275, -0.023989346174189),
                ArcAround(0.0, -0.034120992144564, 0.024999994142039, 4.71238898038469, 0.412793417812753),
                ArcAround(0.025000005857961, 0.034120992144564, 0.024999994142039, 5.870391545948, 3.55438596361418),
                ArcAround(0.04999998359771, -0.034120982676116, 0.024999994142039, 2.72879988000048,
                    4.71238947420581)}},
        {"Korvex ZIGZAG", 1, 100.0, 2.8222222328186, 2.8222222328186,
            {LineFrom(0.0, 0.0, 1.4111111164093, -1.4111111164093),
                LineFrom(1.4111111164093, -1.4111111164093, 2.8222222328186, 0.0)}},
        {"Korvex Squares", 1, 1.0, 19.7555508613586, 2.8222222328186,
            {Along(Separator, 19.7555508613586, 0.0), Along(Separator, 16.93332862854, 0.0),
                Along(CentreLine, 0.0, 16.93332862854),
                Along(ParallelLine, 0.0, 2.8222222328186, {16.93332862854, 1.4111111164093}),
                Along(ParallelLine, 0.0, 2.8222222328186, {16.93332862854, -1.4111111164093})}},
        {"Korvex Circles", 1, 1.0, 19.75554895401, 2.8222222328186,
            {Along(CentreLine, 0.0, 16.9333267211914),
                Along(Circle, 0.0, 16.9333267211914, {18.3444378376007, 0.0}, 1.4111111164093)}},
        {"Korvex Tracks", 1, 1.0, 5.300000000000001, 2.5238095238095237,
            {Along(Separator, 4.669047619047619, 0.0), Along(CentreLine, 5.300000000000001, -5.300000000000001)}},
    };
    return types;
}

std::wstring OwnLineTypeFor(const std::wstring& dxfName)
{
    // Names must match exactly, case included. FENCELINE1 takes entry 3 (circles) and FENCELINE2
    // entry 2 (squares), so the positions do not follow the numbers in the names.
    static const std::pair<const wchar_t*, std::size_t> names[] = {
        {L"BATTING", 0}, {L"ZIGZAG", 1}, {L"TRACKS", 4}, {L"FENCELINE1", 3}, {L"FENCELINE2", 2}};
    for (const auto& [dxf, own] : names)
        if (dxfName == dxf)
            return GS::UniString::FromUtf8(Own(own).name).ToWide();
    return {};
}

void CreateInsulationLineType()
{
    EnsureOwnLineType(Own(0));
}

void CreateZigzagLineType()
{
    EnsureOwnLineType(Own(1));
}

void CreateSquaresLineType()
{
    EnsureOwnLineType(Own(2));
}

void CreateCirclesLineType()
{
    EnsureOwnLineType(Own(3));
}

void CreateTracksLineType()
{
    EnsureOwnLineType(Own(4));
}
