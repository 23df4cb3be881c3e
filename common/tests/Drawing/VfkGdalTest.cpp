// Parcels read by our parser against GDAL's reader of the same generated files:
// the parcels with closed rings and each parcel's area must agree.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

#include "Drawing/VfkMapData.h"
#include "Drawing/VfkParser.h"
#include "Drawing/VfkSvgWriter.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"
#include "support/VfkGenerator.h"

using namespace korvex::test;

namespace {

// Points of the ring with each arc (an arc vertex between two points) replaced
// by many points along its circle.
std::vector<VfkPoint> Densified(const VfkCollected& ring)
{
    std::vector<VfkPoint> points;
    const size_t count = ring.points.size();
    for (size_t i = 0; i < count; ++i) {
        if (ring.segments[i].code != VfkCode::ArcVertex || i == 0 || i + 1 >= count) {
            points.push_back(ring.points[i]);
            continue;
        }
        const VfkPoint& p = ring.points[i - 1];
        const VfkPoint& q = ring.points[i];
        const VfkPoint& r = ring.points[i + 1];
        const auto circle = VfkSvgWriter::CircleThroughPoints(p, q, r);
        if (!circle) {
            points.push_back(q);
            continue;
        }
        const VfkPoint c = circle->centre;
        auto angle = [&](const VfkPoint& v) { return std::atan2(v.y - c.y, v.x - c.x); };
        // The sweep from p to r that passes q.
        const double start = angle(p);
        double toQ = std::remainder(angle(q) - start, 2 * M_PI);
        double toR = std::remainder(angle(r) - start, 2 * M_PI);
        if ((toQ > 0) != (toR > 0) || std::fabs(toQ) > std::fabs(toR))
            toR += toR > 0 ? -2 * M_PI : 2 * M_PI;
        constexpr int steps = 720;
        for (int s = 1; s < steps; ++s) {
            const double a = start + toR * s / steps;
            points.push_back(VfkPoint {c.x + circle->radius * std::cos(a), c.y + circle->radius * std::sin(a)});
        }
    }
    return points;
}

double Area(const std::vector<VfkPoint>& points)
{
    // Relative to the first point: the coordinates are large, their products would cancel.
    double twice = 0;
    const VfkPoint origin = points.front();
    for (size_t i = 0; i < points.size(); ++i) {
        const VfkPoint& a = points[i];
        const VfkPoint& b = points[(i + 1) % points.size()];
        twice += (a.x - origin.x) * (b.y - origin.y) - (b.x - origin.x) * (a.y - origin.y);
    }
    return std::fabs(twice) / 2;
}

// GDAL's area of every parcel of the PAR layer, by parcel id.
std::map<std::string, double> GdalAreas(const std::filesystem::path& file)
{
    std::filesystem::path database = file;
    database.replace_extension(".db");
    std::filesystem::remove(database);
    std::string output;
    // A few seconds' work: a hanging reader fails the test instead of stalling it.
    const int code = RunTool({"ogrinfo", "-ro", "-q", file.string(), "-sql", "SELECT ID, OGR_GEOM_AREA FROM PAR"},
        &output, "", nullptr, std::chrono::minutes(2));
    EXPECT_EQ(code, 0) << output;
    std::map<std::string, double> areas;
    std::istringstream lines(output);
    std::string line;
    std::string id;
    while (std::getline(lines, line)) {
        const size_t equals = line.find(" = ");
        if (equals == std::string::npos)
            continue;
        if (line.find("  ID (") == 0)
            id = line.substr(equals + 3);
        else if (line.find("  OGR_GEOM_AREA (") == 0)
            areas[id] = std::stod(line.substr(equals + 3));
    }
    return areas;
}

struct OurParcels {
    std::map<std::string, double> areas; // parcels with closed rings
};

OurParcels ParseOurs(const std::filesystem::path& file)
{
    VfkMapData map;
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(VfkParser::Parse(WidePath(file), map, nullptr));
    ::testing::internal::GetCapturedStdout();
    OurParcels ours;
    VfkCollected ring;
    for (const auto& [id, parcel] : map.Parcels()) {
        parcel.CollectPoints(ring);
        const bool closed = ring.points.size() > 2 && ring.points.front().x == ring.points.back().x
            && ring.points.front().y == ring.points.back().y;
        if (closed)
            ours.areas[id] = Area(Densified(ring));
    }
    return ours;
}

void Compare(const VfkGridOptions& options, double tolerance)
{
    TempDir dir;
    const VfkGrid grid = GenerateVfkGrid(options);
    const std::filesystem::path file = dir / "area.vfk";
    WriteFile(file, grid.text);
    const OurParcels ours = ParseOurs(file);
    const std::map<std::string, double> gdal = GdalAreas(file);
    ASSERT_EQ(ours.areas.size(), static_cast<size_t>(options.columns * options.rows));
    size_t gdalClosed = 0;
    for (const auto& [id, area] : gdal)
        gdalClosed += area > 0 ? 1 : 0;
    EXPECT_EQ(ours.areas.size(), gdalClosed);
    for (const auto& [id, area] : ours.areas) {
        ASSERT_EQ(gdal.count(id), 1u) << id;
        EXPECT_NEAR(area, gdal.at(id), tolerance) << id;
        if (options.arcEvery == 0) {
            EXPECT_NEAR(area, grid.areas.at(id), 1e-6) << id;
        }
    }
}

} // namespace

TEST(VfkAgainstGdal, StraightEdgedParcelsHaveTheSameAreas)
{
    Compare(VfkGridOptions {7, 5, 0, false}, 0.01);
}

// GDAL strokes arcs into about a dozen chords: its areas differ from the true
// arc's (ours, from the circle through the three points) by up to 0.15 m² for
// these arcs of 10 to 16 m chord and 1 m height, 1 to 2 % of the arc's segment.
TEST(VfkAgainstGdal, ParcelsWithArcsHaveTheSameAreasWithinTheStrokingError)
{
    Compare(VfkGridOptions {6, 4, 3, false}, 0.2);
}
