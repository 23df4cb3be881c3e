// Splines as polylines through their samples, regularised when the host finds
// them irregular.
#include "DocumentCreatorFixture.h"

#include "Drawing/CACSpline.h"

using namespace korvex::test;

namespace {

class SplineTest : public DocumentCreatorTest {
protected:
    CACSpline& NewSpline(std::vector<Point3DKX> points, std::vector<double> knots)
    {
        auto* spline = new CACSpline(m_document);
        spline->points = std::move(points);
        spline->knots = std::move(knots);
        return *spline;
    }
    int Create(CACSpline& spline)
    {
        // Starts at -1, which no test here expects, so an answer of 0 proves that the creator ran
        // inside the undo step and gave it.
        int answer = -1;
        InUndoStep([&] {
            answer = m_creator.CreateSplineElement(TACTransformation{}, spline, 1, 0, m_attributes, nullptr);
            return NoError;
        });
        return answer;
    }
};

TEST_F(SplineTest, ThreeControlPointsCreateNothing)
{
    // Seven knots fit three points of a cubic (3 + 3 + 1), but a cubic needs four control points.
    // The spline is turned down before any drawing call is made.
    CACSpline& spline = NewSpline({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, {0, 0, 0, 0, 1, 1, 1});
    EXPECT_EQ(Create(spline), 0);
    EXPECT_TRUE(Project().Elements().empty());
    EXPECT_TRUE(DrawingCalls().empty());
}

TEST_F(SplineTest, ASplineBecomesAPolylineOfItsSamples)
{
    // Four equal knots at each end make the cubic start and finish on its outer control points, so
    // the first and last samples must be (0, 0) and (4, 0).
    CACSpline& spline = NewSpline({{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}}, {0, 0, 0, 0, 1, 1, 1, 1});
    TACDrawAttributes attributes;
    attributes.lineType = 9;
    attributes.pen = 3;
    InUndoStep([&] { return m_creator.CreateSplineElement(TACTransformation{}, spline, 1, 0, attributes, nullptr); });
    ASSERT_EQ(Elements(Host::PolylineElement).size(), 1u);
    const HostProject::ProjectElement& polyline = *Elements(Host::PolylineElement)[0];
    EXPECT_EQ(polyline.record.polyline.coordCount, 11);
    EXPECT_EQ(polyline.contours[0].front(), (Host::Coord{0, 0}));
    EXPECT_EQ(polyline.contours[0].back(), (Host::Coord{4, 0}));
    EXPECT_EQ(polyline.record.drawing.pen, 3);
    // Splines keep the host's line type.
    EXPECT_EQ(polyline.record.drawing.lineType, 0);
}

TEST_F(SplineTest, AnIrregularSplineBecomesTheRegularisedPolyline)
{
    // By itself this curve has only a cusp at (2, 3) and does not cross itself, so the test forces
    // the irregular answer and scripts the pieces instead of relying on the geometry.
    CACSpline& spline = NewSpline({{0, 0, 0}, {4, 4, 0}, {0, 4, 0}, {4, 0, 0}}, {0, 0, 0, 0, 1, 1, 1, 1});
    Project().Drawing().forcedIrregular = 1;
    Project().Drawing().scriptedPieces = {{{{0, 0}, {2, 2}, {0, 4}}}};
    // The answer is 0 although the polyline is made, so success can be read only from the calls
    // and the elements.
    EXPECT_EQ(Create(spline), 0);
    EXPECT_THAT(DrawingCalls(), testing::Contains(testing::StartsWith("REPL ")));
    ASSERT_EQ(Elements(Host::PolylineElement).size(), 1u);
    EXPECT_EQ(Elements(Host::PolylineElement)[0]->contours[0].size(), 4u);
}

TEST_F(SplineTest, FailuresAreReportedAndLoggedButAnswerZero)
{
    CACSpline& spline = NewSpline({{0, 0, 0}, {4, 4, 0}, {0, 4, 0}, {4, 0, 0}}, {0, 0, 0, 0, 1, 1, 1, 1});
    Project().Environment().failingCalls.insert("REPL");
    Project().Drawing().forcedIrregular = 1;
    EXPECT_EQ(Create(spline), 0);
    EXPECT_THAT(DebugLines("ACAPI_Element_Create (extShell) regularize: APIERR_GENERAL"), testing::SizeIs(1));
    EXPECT_THAT(LogLines("was not created from its regularised pieces"), testing::SizeIs(1));

    // Assigning replaces the whole set: "REPL" works again and only the creation of a polyline
    // fails, which has its own log line.
    Project().Environment().failingCalls = {"ACAPI_Element_Create " + std::to_string(Host::PolylineElement)};
    EXPECT_EQ(Create(spline), 0);
    EXPECT_THAT(LogLines("was not created: " + std::to_string(APIERR_GENERAL)), testing::SizeIs(1));
    EXPECT_TRUE(Project().Elements().empty());
}

} // namespace
