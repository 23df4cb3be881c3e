// Terrain triangulation: our GeoMesh::GetAsTriangles against CGAL's
// Delaunay_triangulation_2 (Debian's libcgal-dev, exact predicates) on the same
// points: 10^4, 10^5 and 10^6 uniform points and a survey-like set, a tilted
// 1000 × 1000 grid 700 km from the origin. Each run happens in a child process of
// its own, which resets the peak resident size after the input is ready, so the
// peak it reports is what the run added; the sides take turns, several runs each,
// and each side's best time is taken (and its highest peak). Printed: points per second, peak bytes
// per point, and the ratios to CGAL (above 1 where ours is faster or smaller).
// The goal: the whole GeoMesh::GetAsTriangles at CGAL's rate or more, with no
// more memory per point, at every size.
//
// CGAL starts from its own point and index pairs and ends with its triangulation.
// Our side is measured twice: the triangulation alone (from the mesh's points to
// the list of corner indices, the counterpart of CGAL's result), and the whole
// GeoMesh::GetAsTriangles, whose triangle records it keeps in compact form.
//
// Checked, outside the timed runs: on the uniform points (in general position)
// our triangles are CGAL's, and on the smallest uniform set and a smaller tilted
// grid (cocircular points, where Delaunay triangulations differ) ours passes the
// tests' exact checks: records well formed, clockwise, covering the hull once,
// every point a vertex, no point inside a triangle's circumcircle.
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Ifc/DelaunayTriangulation.h"
#include "Ifc/GeoMesh.h"
#include "Ifc/PlanGrid.h"
#include "harness/ProcessStatus.h"
#include "harness/Summary.h"
#include "support/TriangulationChecks.h"

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using VertexBase = CGAL::Triangulation_vertex_base_with_info_2<uint32_t, Kernel>;
using Delaunay = CGAL::Delaunay_triangulation_2<Kernel, CGAL::Triangulation_data_structure_2<VertexBase>>;

struct Measure {
    double seconds = 0;
    double peakBytes = 0;
    double triangles = 0;
    // The child ended normally (exit 0) and reported its figures.
    bool ok = false;
};

// A /proc/self/status value in bytes.
double StatusBytes(const char* key)
{
    return static_cast<double>(StatusKb(key)) * 1024.0;
}

// Runs work in a child process: time, peak resident growth and its result; not
// ok when the child did not report them or did not exit 0 (a crash included).
Measure InChild(const std::function<size_t()>& work)
{
    int channel[2];
    if (pipe(channel) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        std::ofstream("/proc/self/clear_refs") << "5";
        const double base = StatusBytes("VmRSS");
        const auto start = std::chrono::steady_clock::now();
        const size_t triangles = work();
        Measure measure;
        measure.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        measure.peakBytes = StatusBytes("VmHWM") - base;
        measure.triangles = static_cast<double>(triangles);
        const ssize_t written = write(channel[1], &measure, sizeof measure);
        _exit(written == sizeof measure ? 0 : 1);
    }
    close(channel[1]);
    Measure measure;
    const ssize_t got = read(channel[0], &measure, sizeof measure);
    close(channel[0]);
    int status = 0;
    const bool ended = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (got != sizeof measure || !ended)
        return Measure {};
    measure.ok = true;
    return measure;
}

// Each side's best time of `runs` runs in children, and its highest peak: other
// work on the machine only ever adds time. The sides take turns, one run each per
// round and each round starting with the next side, so that a slow spell of the
// machine falls on all of them rather than on the one measured at that moment. A
// side with a failed run is not ok (its rows fail).
std::vector<Measure> BestInChildInTurns(int runs, const std::vector<std::function<size_t()>>& sides)
{
    std::vector<Measure> best(sides.size());
    for (int run = 0; run < runs; ++run) {
        for (size_t turn = 0; turn < sides.size(); ++turn) {
            const size_t side = (turn + static_cast<size_t>(run)) % sides.size();
            const Measure again = InChild(sides[side]);
            Measure& kept = best[side];
            const bool ok = (run == 0 || kept.ok) && again.ok;
            const double peakBytes = std::max(kept.peakBytes, again.peakBytes);
            if (again.seconds > 0 && (kept.seconds == 0 || again.seconds < kept.seconds))
                kept = again;
            kept.peakBytes = peakBytes;
            kept.ok = ok;
        }
    }
    return best;
}

Path3D Uniform(size_t count)
{
    std::mt19937_64 random(count);
    std::uniform_real_distribution<double> offset(0.0, 10000.0);
    Path3D points;
    points.reserve(count);
    for (size_t i = 0; i < count; ++i)
        points.push_back({700000.0 + offset(random), 1100000.0 + offset(random), 250.0});
    return points;
}

// A tilted survey grid of side × side points 700 km from the origin.
Path3D SurveyGrid(int side)
{
    Path3D points;
    points.reserve(static_cast<size_t>(side) * static_cast<size_t>(side));
    const double angle = 0.3, spacing = 2.0;
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            points.push_back({700000.0 + spacing * (column * std::cos(angle) - row * std::sin(angle)),
                1100000.0 + spacing * (column * std::sin(angle) + row * std::cos(angle)), 250.0 + row * 0.01});
        }
    }
    return points;
}

// CGAL's input: the points in the same 0.1 mm grid steps that ours works in.
std::vector<std::pair<Kernel::Point_2, uint32_t>> CgalInput(const Path3D& points)
{
    double minX = points[0].x, minY = points[0].y;
    for (const Point3DKX& point : points) {
        minX = std::min(minX, point.x);
        minY = std::min(minY, point.y);
    }
    std::vector<std::pair<Kernel::Point_2, uint32_t>> input;
    input.reserve(points.size());
    for (uint32_t i = 0; i < points.size(); ++i) {
        input.emplace_back(Kernel::Point_2(std::floor(10000.0 * (points[i].x - minX) + 0.5),
                               std::floor(10000.0 * (points[i].y - minY) + 0.5)),
            i);
    }
    return input;
}

using Triangles = std::vector<std::array<int32_t, 3>>;

// Each triangle's vertices sorted, the triangles sorted: equal for the same triangulation.
Triangles Normalised(Triangles triangles)
{
    for (auto& triangle : triangles)
        std::sort(triangle.begin(), triangle.end());
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

Triangles CgalTriangles(const std::vector<std::pair<Kernel::Point_2, uint32_t>>& input)
{
    const Delaunay triangulation(input.begin(), input.end());
    Triangles triangles;
    for (auto face = triangulation.finite_faces_begin(); face != triangulation.finite_faces_end(); ++face)
        triangles.push_back({static_cast<int32_t>(face->vertex(0)->info()), static_cast<int32_t>(face->vertex(1)->info()),
            static_cast<int32_t>(face->vertex(2)->info())});
    return Normalised(std::move(triangles));
}

// Ratios above 1 where ours is faster or smaller.
void PrintRow(const char* side, double n, const Measure& ours, const Measure& cgal)
{
    std::printf("    %-22s %12.0f points/s  %7.1f bytes/point   ratio to cgal: rate %.2f, memory %.2f\n", side,
        n / ours.seconds, ours.peakBytes / n, cgal.seconds / ours.seconds, cgal.peakBytes / ours.peakBytes);
}

void Compare(const std::string& name, const Path3D& points, bool generalPosition, bool check)
{
    const auto input = CgalInput(points);
    // A short run meets more of the machine's other work: the smaller the set, the
    // more runs on each side.
    const int runs = points.size() > 100000 ? 3 : (points.size() > 10000 ? 7 : 15);
    GeoMesh mesh;
    mesh.SetAllPoints(points);
    const std::vector<Measure> best = BestInChildInTurns(runs,
        {[&input] {
             const Delaunay triangulation(input.begin(), input.end());
             return triangulation.number_of_faces();
         },
            [&points] {
                std::vector<std::array<uint32_t, 3>> corners;
                const Terrain::DelaunayTriangulation ours(Terrain::QuantizePlan(points));
                corners.reserve(ours.CountTriangles());
                ours.ForEachTriangle([&corners](uint32_t a, uint32_t b, uint32_t c) { corners.push_back({a, b, c}); });
                return corners.size();
            },
            [&mesh] { return mesh.GetAsTriangles().size(); }});
    const Measure& cgal = best[0];
    const Measure& triangulation = best[1];
    const Measure& records = best[2];
    const bool allRan = cgal.ok && triangulation.ok && records.ok;
    const double n = static_cast<double>(points.size());
    const bool sameCount = cgal.triangles == triangulation.triangles && cgal.triangles == records.triangles;
    std::printf("%s: %.0f points, %.0f triangles%s%s; each side's best of %d runs, the sides in turns\n", name.c_str(), n,
        records.triangles, sameCount ? "" : "  DIFFERENT COUNTS", allRan ? "" : "  A RUN FAILED", runs);
    std::printf("    %-22s %12.0f points/s  %7.1f bytes/point\n", "cgal", n / cgal.seconds, cgal.peakBytes / n);
    PrintRow("ours, triangulation", n, triangulation, cgal);
    PrintRow("ours, with records", n, records, cgal);

    bool checked = sameCount && allRan;
    if (generalPosition) {
        const KXTriangleList::CornerArray& corners = mesh.GetAsTriangles().GetCorners();
        const bool same = Normalised(Triangles(corners.begin(), corners.end())) == CgalTriangles(input);
        std::printf("    the same triangles as CGAL's: %s\n", same ? "yes" : "NO");
        checked = checked && same;
    }
    if (check) {
        const std::string problem = korvex::test::CheckTriangulation(points, mesh.GetAsTriangles());
        std::printf("    exact checks (Delaunay property included): %s\n", problem.empty() ? "passed" : problem.c_str());
        checked = checked && problem.empty();
    }
    // A failed run of either side is no measure: the rows fail.
    const double rate = allRan ? cgal.seconds / records.seconds : 0;
    const double memory = allRan ? cgal.peakBytes / records.peakBytes : 0;
    korvex::bench::SummaryAtLeast("Terrain triangulation with records, " + name, "CGAL", rate, 1.0);
    korvex::bench::SummaryAtLeast("Terrain memory per point, " + name, "CGAL", memory, 1.0);
    korvex::bench::SummaryRatio("Terrain triangles checked, " + name, "CGAL / exact checks", checked ? 1.0 : 0.0,
        "the same (1.00x)", checked);
}

} // namespace

int main()
{
    std::printf("Goal: at least CGAL's rate at every size, and no more memory per point.\n");
    for (const size_t count : {size_t(10000), size_t(100000), size_t(1000000)})
        Compare("uniform " + std::to_string(count), Uniform(count), true, count == 10000);
    Compare("tilted grid 1000 x 1000", SurveyGrid(1000), false, false);
    // The exact checks' maps take minutes on a million points: a smaller grid of the same kind.
    const Path3D grid = SurveyGrid(200);
    GeoMesh mesh;
    mesh.SetAllPoints(grid);
    const std::string problem = korvex::test::CheckTriangulation(grid, mesh.GetAsTriangles());
    std::printf("tilted grid 200 x 200, exact checks (Delaunay property included): %s\n",
        problem.empty() ? "passed" : problem.c_str());
    korvex::bench::SummaryRatio("Terrain triangles checked, tilted grid 200 x 200", "exact checks", problem.empty() ? 1.0 : 0.0,
        "the same (1.00x)", problem.empty());
    return 0;
}
