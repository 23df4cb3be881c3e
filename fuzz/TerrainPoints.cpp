// Terrain point files: any bytes load either as points or with result 1, the same
// either way whether the lines are sorted or not; the loaded points (up to a few
// thousand) triangulate into a valid Delaunay triangulation or are refused with
// the library's exception for spreading too far. Broken properties abort the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "../common/tests/support/TriangulationChecks.h"
#include "Diagnostics/exceptions.h"
#include "Ifc/GeoMesh.h"
#include "support/FuzzDataRoot.h"

namespace {

constexpr size_t kMaxTriangulatedPoints = 3000;

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path file = FuzzDataRoot() / "points.txt";
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
        static_cast<std::streamsize>(size));
    const std::wstring path = file.wstring();

    GeoMesh sorted;
    const int sortedResult = sorted.LoadFromFile(path, true);
    GeoMesh mesh;
    const int result = mesh.LoadFromFile(path, false);
    Require(result == sortedResult && (result == GeoMesh::kLoaded || result == GeoMesh::kBadFile));
    Require(mesh.IsValid() == (result == GeoMesh::kLoaded));
    Require(mesh.GetAllPoints().size() == sorted.GetAllPoints().size());
    if (result != GeoMesh::kLoaded || mesh.GetAllPoints().size() > kMaxTriangulatedPoints)
        return 0;
    try {
        const std::vector<KXTriangle>& triangles = mesh.GetAsTriangles();
        Require(korvex::test::CheckTriangulation(mesh.GetAllPoints(), triangles).empty());
    } catch (const KXException&) {
    }
    return 0;
}
