// The thermal geometry converter on generated buildings of 500 to 8,000 shapes
// (three-layer walls with conditions and boundary faces, slabs, L-shaped prisms,
// turned shapes, a cut plane, the whole building turned by 30 degrees). Each size
// runs GeometryConvertor::Run with the XML model in a fresh process, which prints
// its time and peak memory; the growth exponent from the previous size follows.
//
// Then the plane split of the kernel against CGAL's polygon-mesh clipping with a
// closed cut (PMP::clip with clip_volume) on the shapes of the smallest building,
// each by two planes through its centre: the volumes and bounds of the pieces
// behind and in front of the plane must agree within 1e-9 relative, and the
// split times are compared. CGAL works on triangle meshes, so the shapes are
// triangulated for it beforehand; that is not timed. Our split makes both sides
// in one call; CGAL's clip keeps one side of the mesh it is given, in place, so it
// clips two copies (one per side), made before the timing. Both ratios are
// printed: against CGAL's two clips (the same result) and against its first clip
// alone (half the result).
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/bbox.h>
#include <CGAL/Polygon_mesh_processing/clip.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/triangulate_faces.h>
#include <CGAL/Surface_mesh.h>
#include <json/value.h>

#include "Platform/Processes.h"
#include "Thermal/GeometryConvertor.h"
#include "Thermal/GeometryConvertorInput.h"
#include "Thermal/ShapeKernel.h"
#include "Thermal/ThermalGeometry.h"
#include "support/ThermalShapes.h"

namespace {

using Clock = std::chrono::steady_clock;
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;
using korvex::test::Box;
using korvex::test::Prism;
using korvex::test::Turned;
using Thermal::operator+;
using Thermal::operator*;

constexpr int kSizes[] = {500, 1000, 2000, 4000, 8000};
constexpr double kSceneDegrees = 30.0;
constexpr double kCell = 10.0;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

Shape3DP WithLayers(Shape3DP shape, const Point3DKX& outside, std::vector<ShapeLayer> layers)
{
    shape.outside_normal = outside;
    shape.layers = std::move(layers);
    return shape;
}

// The shape of unit i of the building, at its cell (x, y).
Shape3DP MakeUnit(int i, double x, double y)
{
    const std::vector<ShapeLayer> wallLayers = {{0.1, 2}, {0.18, 1}, {0.02, 3}};
    switch (i % 5) {
    case 0: {
        Shape3DP wall = WithLayers(Box({x, y, 0}, {x + 4, y + 0.3, 3}), {0, -1, 0}, wallLayers);
        wall.has_conditions = true;
        return wall;
    }
    case 1: {
        Shape3DP wall = WithLayers(Box({x, y, 0}, {x + 0.3, y + 4, 3}), {-1, 0, 0}, wallLayers);
        wall.has_conditions = true;
        wall.boundary_faces = {{5, false}, {3, true}};
        return wall;
    }
    case 2:
        return WithLayers(Box({x, y, 3}, {x + 4, y + 4, 3.25}), {0, 0, 1}, {{0.25, 4}});
    case 3:
        return WithLayers(Prism({{x, y}, {x + 4, y}, {x + 4, y + 2}, {x + 2, y + 2}, {x + 2, y + 4}, {x, y + 4}}, 0, 0.5),
            {0, 0, 1}, {{0.2, 4}, {0.3, 1}});
    default: {
        // Turned by a quarter about its own corner: still in the building's axes.
        Shape3DP turned = Turned(WithLayers(Box({0, 0, 0}, {3, 0.4, 2}), {0, -1, 0}, {{0.4, 1}}), 90);
        for (Poly3D& face : turned.faces) {
            for (Point3DKX& point : face.outline)
                point = point + Point3DKX{x + 1, y, 0};
        }
        turned.has_conditions = true;
        return turned;
    }
    }
}

std::vector<Shape3DP> MakeShapes(int count)
{
    const int side = static_cast<int>(std::ceil(std::sqrt(count)));
    std::vector<Shape3DP> shapes;
    for (int i = 0; i < count; ++i) {
        Shape3DP unit = MakeUnit(i, (i % side) * kCell, (i / side) * kCell);
        unit.wall_id = i;
        shapes.push_back(Turned(std::move(unit), kSceneDegrees));
    }
    return shapes;
}

ThermalMaterial Material(int32_t id, double lambda)
{
    ThermalMaterial material;
    material.id = id;
    material.name = "Material " + std::to_string(id);
    material.thermal_conductivity = lambda;
    material.material_color = 0x102030 * id;
    return material;
}

Json::Value MakeRequest(int count)
{
    GeometryConvertorInput model;
    model.shapes = MakeShapes(count);
    model.materials = {Material(1, 0.8), Material(2, 0.037), Material(3, 0.88), Material(4, 1.58)};
    const double middle = std::ceil(std::sqrt(count)) * kCell / 2 + 1;
    model.cut_planes.push_back(CutPlane(Turned(Box({middle, 0, 0}, {middle + 1, 1, 1}), kSceneDegrees).faces[5].outline[0],
        Thermal::Unit(Turned(Box({0, 0, 0}, {1, 1, 1}), kSceneDegrees).faces[3].normal)));
    BoundaryConditions side;
    for (const char* row : {"Projected", "January", "February", "March", "April", "May", "June", "July", "August",
             "September", "October", "November", "December", "U"})
        side.conditions[row] = {{"days", 30}, {"Te", -5}, {"Rse", 0.04}};
    model.sandwich_properties.push_back({side, side});
    model.project_name = "Generated building";
    Json::Value request;
    model.ToJson(request);
    request["generate_xml"] = true;
    request["export_boundary_conditions"] = true;
    return request;
}

// Child: one size, printed as "seconds peak-kilobytes blocks".
int RunOneSize(int count)
{
    const Json::Value request = MakeRequest(count);
    const Clock::time_point start = Clock::now();
    Json::Value answer;
    GeometryConvertor().Run(request, answer);
    const double seconds = Seconds(start);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    if (answer.isMember("error")) {
        std::fprintf(stderr, "error: %s\n", answer["error"].asCString());
        return 1;
    }
    std::printf("%.6f %ld %u\n", seconds, usage.ru_maxrss, answer["blocks"].size());
    return 0;
}

// How long a measuring child whose output has ended is given to exit.
constexpr int kChildExitMs = 60000;

std::string RunChild(const char* self, int count)
{
    std::unique_ptr<Platform::OutputPipe> pipe;
    std::unique_ptr<Platform::ChildProcess> child;
    if (Platform::OutputPipe::Create(pipe) != 0
        || Platform::ChildProcess::Start({self, "--size", std::to_string(count)}, *pipe, child) != 0)
        return {};
    std::string output;
    char buffer[256];
    for (long read; (read = pipe->Read(buffer, sizeof buffer, -1)) > 0;)
        output.append(buffer, static_cast<size_t>(read));
    // Its output has ended: so has the child, or it is about to.
    child->WaitFor(kChildExitMs);
    return output;
}

void RunSizes(const char* self)
{
    std::printf("%8s %10s %12s %8s %9s\n", "shapes", "seconds", "peak MB", "blocks", "exponent");
    double previous = 0;
    int previousCount = 0;
    for (const int count : kSizes) {
        double seconds = 0;
        long peak = 0;
        unsigned blocks = 0;
        const std::string output = RunChild(self, count);
        if (std::sscanf(output.c_str(), "%lf %ld %u", &seconds, &peak, &blocks) != 3) {
            std::printf("%8d failed: %s\n", count, output.c_str());
            return;
        }
        std::printf("%8d %10.3f %12.1f %8u", count, seconds, peak / 1024.0, blocks);
        if (previous > 0)
            std::printf(" %9.2f", std::log(seconds / previous) / std::log(double(count) / previousCount));
        std::printf("\n");
        previous = seconds;
        previousCount = count;
    }
}

// --- Against CGAL ---

Mesh ToMesh(const Shape3D& shape)
{
    Mesh mesh;
    std::map<std::array<double, 3>, Mesh::Vertex_index> vertices;
    for (const Poly3D& face : shape.faces) {
        std::vector<Mesh::Vertex_index> loop;
        for (const Point3DKX& p : face.outline) {
            auto [at, added] = vertices.try_emplace({p.x, p.y, p.z});
            if (added)
                at->second = mesh.add_vertex(Kernel::Point_3(p.x, p.y, p.z));
            loop.push_back(at->second);
        }
        mesh.add_face(loop);
    }
    PMP::triangulate_faces(mesh);
    return mesh;
}

// Our piece's volume: the faces' areas in their planes times their distances.
double Volume(const Shape3D& shape)
{
    auto area = [](const Path3D& loop, const Point3DKX& normal) {
        Point3DKX sum;
        for (size_t i = 0; i < loop.size(); ++i)
            sum = sum + Thermal::Cross(loop[i], loop[(i + 1) % loop.size()]);
        return std::fabs(Thermal::Dot(sum, normal)) / 2;
    };
    double volume = 0;
    for (const Poly3D& face : shape.faces) {
        const Point3DKX n = Thermal::Unit(face.normal);
        double faceArea = area(face.outline, n);
        for (const Path3D& hole : face.holes)
            faceArea -= area(hole, n);
        volume += Thermal::Dot(face.outline.front(), n) * faceArea / 3;
    }
    return volume;
}

struct Side {
    double volume = 0;
    CGAL::Bbox_3 box;
    bool any = false;
};

Side Measure(const std::vector<Shape3D>& pieces)
{
    Side side;
    for (const Shape3D& piece : pieces) {
        side.volume += Volume(piece);
        const AABB b = Thermal::GetBounds(piece);
        side.box = (side.any ? side.box : CGAL::Bbox_3(b.minX, b.minY, b.minZ, b.maxX, b.maxY, b.maxZ))
            + CGAL::Bbox_3(b.minX, b.minY, b.minZ, b.maxX, b.maxY, b.maxZ);
        side.any = true;
    }
    return side;
}

Side Measure(const Mesh& mesh)
{
    Side side;
    if (mesh.number_of_faces() == 0)
        return side;
    side.volume = PMP::volume(mesh);
    side.box = PMP::bbox(mesh);
    side.any = true;
    return side;
}

bool Agree(const Side& ours, const Side& theirs, double scale)
{
    if (ours.any != theirs.any)
        return std::fabs(ours.volume) + std::fabs(theirs.volume) < 1e-9 * scale;
    if (!ours.any)
        return true;
    auto near = [&](double a, double b) { return std::fabs(a - b) <= 1e-9 * scale; };
    return near(ours.volume, theirs.volume) && near(ours.box.xmin(), theirs.box.xmin())
        && near(ours.box.xmax(), theirs.box.xmax()) && near(ours.box.ymin(), theirs.box.ymin())
        && near(ours.box.ymax(), theirs.box.ymax()) && near(ours.box.zmin(), theirs.box.zmin())
        && near(ours.box.zmax(), theirs.box.zmax());
}

void ClipInPlace(Mesh& mesh, const Thermal::Plane& plane)
{
    PMP::clip(mesh, Kernel::Plane_3(plane.n.x, plane.n.y, plane.n.z, -Thermal::Dot(plane.n, plane.a)),
        CGAL::parameters::clip_volume(true));
}

Mesh Clipped(const Mesh& mesh, const Thermal::Plane& plane)
{
    Mesh copy = mesh;
    ClipInPlace(copy, plane);
    return copy;
}

void CompareWithCgal()
{
    const std::vector<Shape3DP> shapes = MakeShapes(kSizes[0]);
    struct Job {
        const Shape3D* shape;
        Mesh mesh;
        Thermal::Plane plane;
    };
    std::vector<Job> jobs;
    for (const Shape3DP& shape : shapes) {
        const Point3DKX centre = Thermal::Centre(Thermal::GetBounds(shape));
        const Mesh mesh = ToMesh(shape);
        for (const Point3DKX& normal : {Point3DKX{1, 0, 0}, Point3DKX{0.6, 0.48, 0.64}})
            jobs.push_back({&shape, mesh, {centre, normal}});
    }
    int disagreements = 0;
    double volumeBehind = 0;
    for (const Job& job : jobs) {
        std::vector<Shape3D> behind;
        std::vector<Shape3D> front;
        Thermal::SplitShapeByPlane(*job.shape, job.plane, behind, &front);
        const Side ours[] = {Measure(behind), Measure(front)};
        const Side theirs[] = {Measure(Clipped(job.mesh, job.plane)),
            Measure(Clipped(job.mesh, {job.plane.a, job.plane.n * -1.0}))};
        const double scale = std::max(1.0, std::fabs(ours[0].volume) + std::fabs(ours[1].volume));
        volumeBehind += ours[0].volume;
        if (!Agree(ours[0], theirs[0], scale) || !Agree(ours[1], theirs[1], scale)) {
            if (++disagreements <= 5)
                std::printf("  differs: volumes %.12g / %.12g against %.12g / %.12g\n", ours[0].volume,
                    ours[1].volume, theirs[0].volume, theirs[1].volume);
        }
    }
    std::printf("correctness: %zu splits, %d differ from CGAL beyond 1e-9 relative (volume behind %.6f)\n",
        jobs.size(), disagreements, volumeBehind);

    constexpr int kRounds = 5;
    Clock::time_point start = Clock::now();
    size_t pieces = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (const Job& job : jobs) {
            std::vector<Shape3D> behind;
            std::vector<Shape3D> front;
            Thermal::SplitShapeByPlane(*job.shape, job.plane, behind, &front);
            pieces += behind.size() + front.size();
        }
    }
    const double ourSeconds = Seconds(start);
    // The copies CGAL clips in place, made untimed: per round and job, one for each side.
    std::vector<Mesh> copies;
    copies.reserve(kRounds * jobs.size() * 2);
    for (int round = 0; round < kRounds; ++round) {
        for (const Job& job : jobs) {
            copies.push_back(job.mesh);
            copies.push_back(job.mesh);
        }
    }
    double firstSideSeconds = 0;
    double secondSideSeconds = 0;
    size_t faces = 0;
    size_t copy = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (const Job& job : jobs) {
            start = Clock::now();
            ClipInPlace(copies[copy], job.plane);
            firstSideSeconds += Seconds(start);
            start = Clock::now();
            ClipInPlace(copies[copy + 1], {job.plane.a, job.plane.n * -1.0});
            secondSideSeconds += Seconds(start);
            faces += copies[copy].number_of_faces() + copies[copy + 1].number_of_faces();
            copy += 2;
        }
    }
    const double splits = static_cast<double>(kRounds * jobs.size());
    const double cgalSeconds = firstSideSeconds + secondSideSeconds;
    std::printf("speed: ours %.1f us per split (both sides), CGAL %.1f us (two clips, both sides), %.1f us (one clip, "
                "one side); CGAL / ours = %.2f both sides, %.2f one side against our both (%zu, %zu)\n",
        ourSeconds / splits * 1e6, cgalSeconds / splits * 1e6, firstSideSeconds / splits * 1e6, cgalSeconds / ourSeconds,
        firstSideSeconds / ourSeconds, pieces, faces);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--size")
        return RunOneSize(std::atoi(argv[2]));
    RunSizes(argv[0]);
    CompareWithCgal();
    return 0;
}
