/*
 * Feeds short hand-written lists of group code and text value pairs to the entity records and
 * compares the fields they end up with against literal values. The order of the pairs is part of
 * the input: several cases differ only in where one code stands relative to another. Most records
 * take a single list, but the polyline takes a span of several entities, so a helper keeps those
 * lists alive while the constructor runs. Missing codes are tested as carefully as present ones,
 * because the default differs from field to field.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "DXF/Records/CDXFArc.h"
#include "DXF/Records/CDXFCircle.h"
#include "DXF/Records/CDXFDimension.h"
#include "DXF/Records/CDXFInsert.h"
#include "DXF/Records/CDXFLWPolyline.h"
#include "DXF/Records/CDXFLine.h"
#include "DXF/Records/CDXFMText.h"
#include "DXF/Records/CDXFMultileader.h"
#include "DXF/Records/CDXFPolyline.h"
#include "DXF/Records/CDXFSpline.h"
#include "DXF/Records/CDXFText.h"
#include "DXF/Records/CDXFViewPort.h"
#include "support/DxfGroups.h"

namespace {

using korvex::test::DxfPairs;
using korvex::test::GroupList;

// Puts the bulges in vertex order, so that one comparison covers their count, order and values,
// including the 0 of a vertex without a group 42.
std::vector<double> Bulges(const std::vector<CDXFCoord>& vertices)
{
    std::vector<double> bulges;
    for (const CDXFCoord& vertex : vertices)
        bulges.push_back(vertex.bulge);
    return bulges;
}

TEST(DXFRecords, ArcCircleAndLine)
{
    const CDXFArc arc(GroupList{{0, "ARC"}, {10, "1"}, {20, "2"}, {40, "3"}, {50, "10"}, {51, "80"}});
    EXPECT_EQ(1.0, arc.x);
    EXPECT_EQ(3.0, arc.r);
    EXPECT_EQ(10.0, arc.startAngle);
    EXPECT_EQ(80.0, arc.endAngle);
    // A missing 50 or 51 reads as angle 0, so a reader of the record can't tell it from a written
    // 0.
    const CDXFArc bare(GroupList{{0, "ARC"}, {40, "3"}});
    EXPECT_EQ(0.0, bare.startAngle);
    EXPECT_EQ(0.0, bare.endAngle);

    EXPECT_EQ(2.5, CDXFCircle(GroupList{{0, "CIRCLE"}, {40, "2.5"}, {50, "9"}}).r);

    const CDXFLine line(GroupList{{0, "LINE"}, {230, "-1"}, {10, "1"}, {11, "5"}, {21, "6"}, {31, "7"}});
    // The extrusion's z of -1 (230) mirrors the start point: x 1 is stored as -1.
    EXPECT_EQ(-1.0, line.x);
    EXPECT_EQ(5.0, line.endX); // the end point is not mirrored
    EXPECT_EQ(6.0, line.endY);
    EXPECT_EQ(7.0, line.endZ);
    EXPECT_EQ(0.0, line.thickness);
    // The leading 0 pair isn't needed: the thickness is taken from 39 alone.
    EXPECT_EQ(2.0, CDXFLine(GroupList{{39, "2"}}).thickness);
}

TEST(DXFRecords, Insert)
{
    const CDXFInsert plain(GroupList{{0, "INSERT"}, {2, "Door"}, {10, "4"}});
    EXPECT_EQ(L"Door", plain.GetBlockName());
    EXPECT_EQ(1.0, plain.xScale);
    EXPECT_EQ(1.0, plain.yScale);
    EXPECT_EQ(1.0, plain.zScale);
    // A missing rotation is marked by the lowest double, not by 0, which is a legitimate angle.
    // Code that computes with the field has to rule out the marker first.
    EXPECT_EQ(std::numeric_limits<double>::lowest(), plain.rotation);
    const CDXFInsert turned(GroupList{{0, "INSERT"}, {41, "2"}, {42, "3"}, {43, "4"}, {50, "90"}});
    EXPECT_EQ(2.0, turned.xScale);
    EXPECT_EQ(3.0, turned.yScale);
    EXPECT_EQ(4.0, turned.zScale);
    EXPECT_EQ(90.0, turned.rotation);
    // A copy must carry the angle that was read and not start again from the marker.
    const CDXFInsert copy = turned;
    EXPECT_EQ(90.0, copy.rotation);
}

TEST(DXFRecords, LWPolylineVertices)
{
    // Each 10 opens a vertex, and the 20, 40, 41 and 42 after it belong to that vertex until the
    // next 10. So 0.5 stays with the first vertex, the second has bulge 0, and -1 goes to the
    // third.
    const CDXFLWPolyline polyline(GroupList{{0, "LWPOLYLINE"}, {8, "L"}, {90, "3"}, {70, "1"}, {43, "0.2"},
        {10, "0"}, {20, "0"}, {42, "0.5"}, {10, "1"}, {20, "0"}, {10, "1"}, {20, "1"}, {40, "0.1"}, {41, "0.2"},
        {42, "-1"}});
    ASSERT_EQ(3u, polyline.vertices.size());
    EXPECT_EQ((std::vector<double>{0.5, 0.0, -1.0}), Bulges(polyline.vertices));
    EXPECT_EQ(1.0, polyline.vertices[2].y);
    EXPECT_TRUE(polyline.IsClosed());
    EXPECT_EQ(0.2, polyline.constantWidth);
    // There is no group 39 here: this record's thickness defaults to 1, while the line's defaults
    // to 0.
    EXPECT_EQ(1.0, polyline.thickness);
    EXPECT_EQ(0.0, polyline.x); // the common point stays empty
    EXPECT_EQ(L"L", polyline.layerName);

    // The first vertex's widths replace the header's.
    const CDXFLWPolyline widths(GroupList{{0, "LWPOLYLINE"}, {39, "2"}, {10, "0"}, {20, "0"}, {40, "1"}, {41, "0"},
        {10, "5"}, {20, "0"}, {40, "3"}});
    // The 3 given with the second vertex must not overwrite the start width of 1.
    EXPECT_EQ(1.0, widths.startWidth);
    EXPECT_EQ(0.0, widths.endWidth);
    EXPECT_EQ(2.0, widths.thickness);

    // A LEADER's widths before its vertices join its first vertex.
    const CDXFLWPolyline leader(GroupList{{0, "LEADER"}, {40, "2"}, {41, "4"}, {10, "1"}, {20, "1"}, {10, "2"}});
    // The last vertex has a 10 but no 20, and it still counts when the list ends.
    EXPECT_EQ(2u, leader.vertices.size());
    EXPECT_EQ(2.0, leader.startWidth);
    EXPECT_EQ(4.0, leader.endWidth);
    EXPECT_TRUE(CDXFLWPolyline(GroupList{{0, "LWPOLYLINE"}}).vertices.empty());
}

// The entities of a POLYLINE run, each from its own pairs.
class PolylineRun {
public:
    explicit PolylineRun(const std::vector<DxfPairs>& entities)
    {
        for (const DxfPairs& pairs : entities) {
            m_lists.push_back(std::make_unique<GroupList>(pairs));
            m_objects.push_back(*m_lists.back());
        }
    }
    // The span points into m_objects, so it is valid only as long as this instance. A temporary
    // run works when the span is used up within the same full expression.
    std::span<const TDXFObject> Objects() const { return m_objects; }

private:
    // Held by pointer, so that growth of the vector doesn't move a list an object was made from.
    // Declared before m_objects, the lists are also destroyed after it.
    std::vector<std::unique_ptr<GroupList>> m_lists;
    TDXFObjectList m_objects;
};

TEST(DXFRecords, PolylineRun)
{
    const PolylineRun run({{{0, "POLYLINE"}, {40, "0.5"}, {41, "0"}, {70, "1"}, {230, "-1"}},
        {{0, "VERTEX"}, {10, "1"}, {20, "2"}, {42, "0.25"}}, {{0, "VERTEX"}, {10, "3"}, {70, "16"}},
        {{0, "VERTEX"}, {10, "4"}, {70, "17"}}, {{0, "POINT"}, {10, "5"}}});
    const CDXFPolyline polyline(run.Objects());
    EXPECT_EQ(0.5, polyline.startWidth);
    EXPECT_EQ(0.0, polyline.endWidth);
    EXPECT_TRUE(polyline.IsClosed());
    ASSERT_EQ(3u, polyline.vertices.size()); // the frame point (16) dropped, 17 kept
    EXPECT_EQ(-1.0, polyline.vertices[0].x);  // mirrored by the parent's extrusion
    EXPECT_EQ(0.25, polyline.vertices[0].bulge);
    EXPECT_EQ(-4.0, polyline.vertices[1].x);
    // 17 is 16 + 1, so the dropping of frame points can't be a test of bit 16 alone.
    EXPECT_EQ(17, polyline.vertices[1].vertexFlags);
    // An entity needn't be a VERTEX to count: the POINT becomes the third vertex, and its 5 is
    // mirrored as well.
    EXPECT_EQ(-5.0, polyline.vertices[2].x);

    EXPECT_TRUE(CDXFPolyline(PolylineRun({{{0, "POLYLINE"}}}).Objects()).vertices.empty());
    // An empty span has no header entity, so the constructor must not reach for the first object
    // unchecked.
    EXPECT_TRUE(CDXFPolyline(std::span<const TDXFObject>()).vertices.empty());
}

TEST(DXFRecords, Spline)
{
    const CDXFSpline spline(GroupList{{0, "SPLINE"}, {72, "9"}, {40, "0"}, {40, "0"}, {40, "0"}, {40, "0"},
        {40, "0.5"}, {40, "1"}, {40, "1"}, {40, "1"}, {40, "1"}, {10, "0"}, {20, "0"}, {30, "7"}, {10, "1"},
        {20, "1"}, {10, "2"}, {20, "0"}, {30, "1"}, {10, "134.78612389"}, {20, "5"}, {10, "3"}, {11, "9"},
        {21, "9"}, {31, "9"}});
    EXPECT_EQ(9, spline.knotCount);
    EXPECT_EQ((std::vector<double>{0, 0, 0, 0, 0.5, 1, 1, 1, 1}), spline.knots);
    // Five group 10 values minus the marked one leave four; the fit point in 11, 21 and 31 adds
    // none.
    ASSERT_EQ(4u, spline.controlPoints.size());
    EXPECT_EQ(7.0, spline.controlPoints[1].z); // omitted 30 keeps the previous z
    EXPECT_EQ(2.0, spline.controlPoints[2].x);
    EXPECT_EQ(3.0, spline.controlPoints[3].x); // the marked point is not kept
    // The last point has no 20 and takes over the y of 5 that was read for the dropped point.
    EXPECT_EQ(5.0, spline.controlPoints[3].y);
    EXPECT_TRUE(CDXFSpline(GroupList{{0, "SPLINE"}}).controlPoints.empty());
}

TEST(DXFRecords, Text)
{
    const CDXFText text(GroupList{{0, "TEXT"}, {1, "ab"}, {3, "cd"}, {7, "Standard"}, {40, "2.5"}, {41, "0.8"}});
    // Groups 1 and 3 are joined in the order they come: here 1 leads, in the MTEXT test below 3
    // does.
    EXPECT_EQ(L"abcd", text.text);
    EXPECT_EQ(L"Standard", text.styleName);
    EXPECT_EQ(2.5, text.height);
    EXPECT_EQ(0.8, text.alignmentX);
    // The values left when 72 and 73 are missing. -1 is no DXF justification code and so shows
    // absence, whereas 2 is also a valid vertical code.
    EXPECT_EQ(-1, text.horizontalJustification);
    EXPECT_EQ(2, text.verticalJustification);
    // Group 41 also lands in alignmentX, but 11 wins in either order: 5 neither gives way to a
    // later 0.8 nor is blocked by an earlier one.
    EXPECT_EQ(5.0, CDXFText(GroupList{{41, "0.8"}, {11, "5"}}).alignmentX);
    EXPECT_EQ(5.0, CDXFText(GroupList{{11, "5"}, {41, "0.8"}}).alignmentX);
    const CDXFText justified(GroupList{{72, "1"}, {73, "3"}, {11, "1"}, {21, "2"}, {31, "3"}});
    EXPECT_EQ(1, justified.horizontalJustification);
    EXPECT_EQ(3, justified.verticalJustification);
    EXPECT_EQ(3.0, justified.alignmentZ);
}

TEST(DXFRecords, MText)
{
    const CDXFMText text(GroupList{{0, "MTEXT"}, {3, "first "}, {1, "second"}, {40, "2.5"}, {41, "30"}, {71, "5"},
        {11, "1"}, {21, "0.5"}, {31, "0"}});
    EXPECT_EQ(L"first second", text.text);
    EXPECT_EQ(L"", text.styleName);
    EXPECT_EQ(2.5, text.nominalHeight);
    // Without a 43 the box height follows the 40. A 43 wins whether it comes before or after, and
    // with neither the field stays -1.
    EXPECT_EQ(2.5, text.boxHeight);
    EXPECT_EQ(30.0, text.referenceWidth);
    EXPECT_EQ(5, text.attachmentPoint);
    EXPECT_EQ(0.5, text.direction.y);
    EXPECT_EQ(7.0, CDXFMText(GroupList{{43, "7"}, {40, "2.5"}}).boxHeight);
    EXPECT_EQ(7.0, CDXFMText(GroupList{{40, "2.5"}, {43, "7"}}).boxHeight);
    EXPECT_EQ(-1.0, CDXFMText(GroupList{{0, "MTEXT"}}).boxHeight);
}

TEST(DXFRecords, Multileader)
{
    const CDXFMultileader leader(GroupList{{0, "MULTILEADER"}, {300, "CONTEXT_DATA{"}, {40, "1"}, {10, "1"},
        {20, "1"}, {30, "0"}, {41, "2.5"}, {304, "Label"}, {11, "2"}, {21, "2"}, {31, "0"}, {12, "3"}, {22, "4"},
        {32, "5"}, {93, "16711680.9"}, {173, "0"}, {10, "9"}, {20, "9"}, {30, "9"}, {302, "LEADER{"}, {10, "6"},
        {20, "7"}, {30, "0"}, {304, "ignored"}, {41, "8"}, {10, "10"}, {20, "11"}, {30, "0"}});
    EXPECT_EQ(3.0, leader.x); // the context block's last triple
    EXPECT_EQ(4.0, leader.y);
    EXPECT_EQ(5.0, leader.z);
    // The leader block repeats 304 and 41 with "ignored" and 8; the values read before it must
    // survive.
    EXPECT_EQ(L"Label", leader.text);
    EXPECT_EQ(2.5, leader.textHeight);
    // The fraction is cut off, not rounded: 16711680.9 becomes 16711680, which is 0xFF0000.
    EXPECT_EQ(0xFF0000, leader.trueColor);
    EXPECT_EQ(-1.0, leader.boxHeight);
    // (9, 9, 9) and the leader vertices; the last point is dropped.
    ASSERT_EQ(2u, leader.points.size());
    EXPECT_EQ(9.0, leader.points[0].x);
    EXPECT_EQ(6.0, leader.points[1].x);
    EXPECT_EQ(7.0, leader.points[1].y);
    EXPECT_TRUE(CDXFMultileader(GroupList{{0, "MULTILEADER"}, {304, "x"}}).points.empty());
}

TEST(DXFRecords, Dimension)
{
    const CDXFDimension linear(GroupList{{0, "DIMENSION"}, {1, "<>"}, {3, "ISO"}, {10, "5"}, {20, "6"}, {30, "0"},
        {11, "2"}, {21, "3"}, {31, "0"}, {70, "32"}, {13, "0"}, {23, "0"}, {33, "0"}, {14, "4"}, {24, "0"},
        {34, "0"}, {50, "45"}});
    EXPECT_EQ(L"<>", linear.text);
    EXPECT_EQ(L"ISO", linear.styleName);
    EXPECT_EQ(0, linear.dimensionType); // 32 + 0: the block flag masked off
    EXPECT_EQ(5.0, linear.definitionPoint.x);
    EXPECT_EQ(2.0, linear.textPoint.x);
    ASSERT_EQ(2u, linear.measuredPoints.size());
    EXPECT_EQ(4.0, linear.measuredPoints[1].x);
    EXPECT_EQ(45.0, linear.rotation);

    const CDXFDimension angular(GroupList{{0, "DIMENSION"}, {10, "1"}, {20, "1"}, {30, "0"}, {70, "34"}, {13, "2"},
        {23, "0"}, {33, "0"}, {14, "3"}, {24, "0"}, {34, "0"}, {15, "4"}, {25, "0"}, {35, "0"}, {16, "8"}, {26, "8"},
        {36, "0"}});
    EXPECT_EQ(2, angular.dimensionType);
    ASSERT_EQ(4u, angular.measuredPoints.size());
    // Type 2 (34 - 32) lists the point of group 10 and then 13, 14 and 15, giving x 1, 2, 3, 4.
    // The 16 triple adds no fifth entry but replaces the definition point, and entry 0 keeps its
    // 1.
    EXPECT_EQ(1.0, angular.measuredPoints[0].x); // the definition point first
    EXPECT_EQ(4.0, angular.measuredPoints[3].x);
    EXPECT_EQ(8.0, angular.definitionPoint.x);   // 36 commits it again
    // Neither value fits an int, yet each must give a defined type. 15 is what the largest int
    // leaves in its low four bits.
    EXPECT_EQ(0, CDXFDimension(GroupList{{70, "nan"}}).dimensionType);
    EXPECT_EQ(15, CDXFDimension(GroupList{{70, "1e300"}}).dimensionType);
}

TEST(DXFRecords, ViewPortIsReadForItsCommonFields)
{
    EXPECT_EQ(L"VP", CDXFViewPort(GroupList{{0, "VIEWPORT"}, {8, "VP"}}).layerName);
}

} // namespace
