// Terrain point files: any bytes load either as points or with result 1, the same
// either way whether the lines are sorted or not; the loaded points (up to a few
// thousand) triangulate into a valid Delaunay triangulation or are refused with
// the library's exception for spreading too far, and become a host mesh in a fresh
// project of the host stand-in in this process, as a downloaded terrain does: made,
// or refused with an error code, never half made. Broken properties abort the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "../common/tests/support/TriangulationChecks.h"
#include "Addon/CKXDummyProgressListener.h"
#include "Api/ElementTypes.h"
#include "Api/ErrorCodes.h"
#include "Diagnostics/exceptions.h"
#include "DocumentCreator/CACDocumentCreator.h"
#include "Ifc/GeoMesh.h"
#include "Runtime/AddonHost.h"
#include "support/FuzzDataRoot.h"
#include "support/InProcessHost.h"

namespace {

constexpr size_t kMaxTriangulatedPoints = 3000;

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// The mesh in a fresh project: one mesh per answer of success, none otherwise.
void CreateMesh(GeoMesh& mesh)
{
    static const bool ready = (FuzzHost::TheHost(), FuzzHost::Install(), true);
    (void)ready;
    HostRuntime::AddonHost& host = FuzzHost::TheHost();
    FuzzHost::NewProjectForInput();
    CACDocumentCreator creator;
    CKXDummyProgressListener listener;
    const int result = creator.CreateMesh(mesh, nullptr, std::wstring(), listener, TACTransformation{});
    const std::size_t meshes = host.GetProject().Elements(Host::MeshElement).size();
    Require(result == NoError ? meshes >= 1 : meshes == 0);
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
    CreateMesh(mesh);
    return 0;
}
