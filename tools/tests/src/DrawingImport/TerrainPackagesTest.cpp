// Terrain point files of a package become host meshes.
#include <gmock/gmock.h>

#include "PackageFixture.h"

namespace korvex::test {
namespace {

class TerrainPackages : public PackageFixture {};

TEST_F(TerrainPackages, TwoMeshesWithoutADrawingGetTheOrthoPhotoHintOnce)
{
    const fs::path folder = NewFolder("terrain");
    // Each line is x, y and height. The first file covers x 0 to 10 and the second x 20 to 30, so
    // the two point fields stay apart and give two meshes.
    Write(folder / "a.txt", "0,0,1\n10,0,2\n0,10,3\n10,10,4\n");
    Write(folder / "b.txt", "20,0,1\n30,0,2\n20,10,3\n30,10,4\n");
    const TProcessFilesResult result = Process(folder);
    EXPECT_EQ(result.components, EComponentTerrainMesh);
    EXPECT_TRUE(result.allOk);
    EXPECT_FALSE(result.boundingBox.IsEmpty());
    const std::wstring tip = Localized(LocalizedStringCode::STR_GEOMESH_TIP_ORTOFOTO);
    std::size_t hints = 0;
    // Restarting one character past each hit counts every occurrence, so a hint given once for
    // each mesh would make 2 and fail.
    for (std::size_t at = result.text.find(tip); at != std::wstring::npos; at = result.text.find(tip, at + 1))
        ++hints;
    EXPECT_EQ(hints, 1u);
}

} // namespace
} // namespace korvex::test
