#include "DocumentCreator/MeshTexture.h"

#include "Catalogue/MaterialStruct.h"
#include "CatalogueAttributes/ACAttributeCreator.h"
#include "Config/KXLogger.h"
#include "Drawing/TTextureImageInfo.h"
#include "Files/FileUtils.h"
#include "Files/PathUtils.h"
#include "Text/TextConversions.h"

namespace {

// Texture status of the material: a named texture (0x1000) that fits the surface (2).
constexpr int32_t kMeshTextureStatus = 4098;
// Diffuse reflection of the material, in hundredths.
constexpr int32_t kMeshDiffuseReflection = 80;
// The image's extension that the stem loses (".png").
constexpr std::size_t kExtensionLength = 4;

MaterialStruct TextureMaterial(const std::string& name, double width, double depth)
{
    MaterialStruct record;
    record.name = name;
    record.textureLocation = name;
    record.textureStatus = kMeshTextureStatus;
    record.textureXSize = width;
    record.textureYSize = depth;
    record.imageAttributes.diffuseReflection = kMeshDiffuseReflection;
    return record;
}

} // namespace

MeshTexture MakeMeshTexture(ACAttributeCreator& creator, const TTextureImageInfo& record,
    const std::wstring& texturesFolder, double width, double depth)
{
    MeshTexture texture;
    if (record.path.size() <= kExtensionLength) {
        KX_LOG(true, "CACDocumentCreator: the mesh texture \"{0}\" names no image; the mesh gets none", record.path);
        return texture;
    }
    const std::wstring stem = record.path.substr(0, record.path.size() - kExtensionLength);
    const std::wstring meshImage = stem + L"_mesh.png";
    // The move may fail when an earlier import moved the file already: the copy decides.
    CFileUtils::RenameFileKX(stem + L".png.mesh", meshImage, true);
    CFileUtils::CopyFileToPath(meshImage, texturesFolder);
    if (const std::wstring master = stem + L".png.texture"; CFileUtils::FileExists(master)) {
        const std::wstring meshMaster = meshImage + L".texture";
        CFileUtils::RenameFileKX(master, meshMaster, true);
        texture.copied = CFileUtils::CopyFileToPath(meshMaster, texturesFolder);
    }
    const std::string name = CTextConversions::WstringToStringUTF8(CPathUtils::GetFileNameFromPath(meshImage));
    const MaterialStruct material = TextureMaterial(name, width, depth);
    std::wstring created;
    creator.CreateSurfaceMaterial(material, created);
    texture.material = static_cast<Int16>(ACAttributeCreator::Lookup(creator.materialIndexMap, material.index));
    return texture;
}
