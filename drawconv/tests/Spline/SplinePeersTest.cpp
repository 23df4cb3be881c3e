/*
 * Compares the output of SampleSpline with the curve that ezdxf computes from the same control
 * points and knots. The splines go to a Python script as a JSON file, its printed points come back
 * as JSON, and each sample is measured against the polyline through them.
 */
#include <gtest/gtest.h>

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Spline/SplineSampling.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"

namespace {

using korvex::test::RunTool;
using korvex::test::TempDir;
using korvex::test::WriteFile;

// A cubic needs four more knots than points, which the cases below keep to.
struct Spline {
    std::vector<Point3DKX> points;
    std::vector<double> knots;
};

// The distance from p to the segment a-b.
double SegmentDistance(const Point3DKX& p, const Point3DKX& a, const Point3DKX& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    const double length2 = dx * dx + dy * dy + dz * dz;
    // t is the projection of p onto the line, held to the segment; a segment of length 0 counts as
    // the point a. For a (0,0,0), b (10,0,0) and p (13,4,0), t is 1.3, cut to 1, and the distance
    // is 5.
    double t = length2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy + (p.z - a.z) * dz) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double x = a.x + t * dx - p.x, y = a.y + t * dy - p.y, z = a.z + t * dz - p.z;
    return std::sqrt(x * x + y * y + z * z);
}

// Each spline becomes a pair: its list of [x, y, z] points, then its knots.
Json::Value ToJson(const std::vector<Spline>& splines)
{
    Json::Value all(Json::arrayValue);
    for (const Spline& spline : splines) {
        Json::Value entry(Json::arrayValue), points(Json::arrayValue), knots(Json::arrayValue);
        for (const Point3DKX& point : spline.points) {
            Json::Value xyz(Json::arrayValue);
            xyz.append(point.x), xyz.append(point.y), xyz.append(point.z);
            points.append(xyz);
        }
        for (const double knot : spline.knots)
            knots.append(knot);
        entry.append(points), entry.append(knots);
        all.append(entry);
    }
    return all;
}

// Every sample of a cubic spline lies on ezdxf's evaluation of the same curve: within
// 1e-6 of the drawing's size from ezdxf's curve drawn through 20,001 points.
TEST(SplinePeers, SamplesLieOnEzdxfsCurve)
{
    const std::vector<Spline> splines = {
        {{{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}}, {0, 0, 0, 0, 1, 1, 1, 1}},
        {{{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 0}, {6, 1, 0}, {7, 5, 2}}, {0, 0, 0, 0, 0.5, 2, 3, 3, 3, 3}},
        {{{-100, 50, 0}, {-20, 80, 0}, {10, -40, 0}, {60, 0, 0}, {90, 90, 0}}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {{{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}, {4, 0, 0}, {5, 1, 0}}, {0, 0, 0, 0, 1, 1, 2, 3, 3, 3}},
    };
    TempDir dir("korvex-spline-peers");
    WriteFile(dir / "splines.json", Json::FastWriter().write(ToJson(splines)));
    std::string output;
    const int exitCode =
        RunTool({"/usr/bin/python3", KORVEX_SPLINE_POINTS_SCRIPT, (dir / "splines.json").string()}, &output);
    // Skips only if the failed run's output mentions ezdxf; other failures fail the test.
    if (exitCode != 0 && output.find("ezdxf") != std::string::npos)
        GTEST_SKIP() << "ezdxf did not run: " << output;
    ASSERT_EQ(0, exitCode) << output;
    Json::Value curves;
    ASSERT_TRUE(Json::Reader().parse(output, curves)) << output;
    // Must hold before curves is indexed by spline number.
    ASSERT_EQ(splines.size(), curves.size());
    for (size_t s = 0; s < splines.size(); ++s) {
        std::vector<Point3DKX> curve;
        for (const Json::Value& point : curves[static_cast<Json::ArrayIndex>(s)])
            curve.push_back({point[0].asDouble(), point[1].asDouble(), point[2].asDouble()});
        const TSplineSamples samples = SampleSpline(splines[s].points, splines[s].knots);
        ASSERT_FALSE(samples.polygon) << s;
        ASSERT_FALSE(samples.points.empty()) << s;
        // The tolerance grows with the largest x or y but never falls below 1e-6; the third spline
        // reaches 100 and gets 1e-4.
        double extent = 1.0;
        for (const Point3DKX& point : splines[s].points)
            extent = std::max({extent, std::fabs(point.x), std::fabs(point.y)});
        for (size_t i = 0; i < samples.points.size(); ++i) {
            // With fewer than two curve points this stays infinite, and the check fails.
            double nearest = INFINITY;
            for (size_t k = 0; k + 1 < curve.size(); ++k)
                nearest = std::min(nearest, SegmentDistance(samples.points[i], curve[k], curve[k + 1]));
            EXPECT_LT(nearest, 1e-6 * extent) << "spline " << s << " sample " << i;
        }
    }
}

} // namespace
