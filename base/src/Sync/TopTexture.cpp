#include "Sync/TopTexture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "Api/ErrorCodes.h"
#include "Binding/OwnResources.h"
#include "Formats/PNGImage.h"
#include "GS/UniString.h"
#include "Services/LibraryConnection.h"
#include "Text/TextConversions.h"

namespace KorvexBase::Sync {

namespace {

const GS::UniString kTexturesLibrary = GS::UniString::FromUtf8("Korvex_textures");

// The offset along one side, made non-negative and below the size, in pixels.
int PixelOffset(double offset, double size, int pixels)
{
    double within = std::fmod(offset, size);
    if (within < 0.0)
        within += size;
    const int pixel = static_cast<int>(std::floor(within / (size / pixels)));
    return std::clamp(pixel, 0, pixels - 1);
}

std::string TexturePath(const Host::MaterialData& material)
{
    std::u16string units;
    for (const char16_t* unit = material.texturePath; unit < std::end(material.texturePath) && *unit != 0; ++unit)
        units.push_back(*unit);
    return GS::UniString(std::move(units)).ToUtf8();
}

// Writes the cut of the tiled master over the texture and connects its folder;
// a master that cannot be read or a texture that cannot be written leaves the
// texture as it was, with a debug line.
void RecutPicture(const std::string& texture, const Host::MaterialData& material, double heading, const Host::Coord3& position)
{
    const std::string master = texture + ".texture";
    std::error_code error;
    if (texture.empty() || !std::filesystem::is_regular_file(master, error))
        return;
    try {
        const PNGImage::Image picture = PNGImage::Read(CTextConversions::StringUTF8ToWstring(master));
        const std::optional<TextureCut> cut =
            CutOf(material.textureSizeX, material.textureSizeY, picture.width, picture.height, heading, position);
        if (!cut)
            return;
        PNGImage::Write(CTextConversions::StringUTF8ToWstring(texture),
            PNGImage::Crop(PNGImage::Combine2x2(picture), cut->x, cut->y, picture.width, picture.height));
    } catch (const std::exception& failure) {
        DBPrintf("%s: %s", "RecutTopTexture", failure.what());
        return;
    }
    // A folder connected already is reloaded, not added to the list again.
    ConnectLibraries({std::filesystem::path(texture).parent_path().string()}, {kTexturesLibrary}, false);
}

} // namespace

std::optional<TextureCut> CutOf(double sx, double sy, int width, int height, double heading, const Host::Coord3& position)
{
    if (!(sx > 0.0) || !(sy > 0.0) || !std::isfinite(sx) || !std::isfinite(sy) || width <= 0 || height <= 0)
        return std::nullopt;
    // The position turned by -heading.
    const double c = std::cos(heading);
    const double s = std::sin(heading);
    const double x = position.x * c + position.y * s;
    const double y = -position.x * s + position.y * c;
    return TextureCut{PixelOffset(sx / 2.0 - x, sx, width), PixelOffset(sy / 2.0 + y, sy, height)};
}

double TextureRotation(double heading)
{
    return heading * -57.29577951308232;
}

GSErrCode RecutTopTexture(const API_Element& mesh, double heading, const Host::Coord3& position)
{
    API_Attribute material;
    material.header.type = Host::MaterialAttribute;
    material.header.index = mesh.mesh.topMaterial;
    if (ACAPI_Attribute_Get(&material) != NoError || material.material.textureFlags != 0)
        return NoError;
    RecutPicture(TexturePath(material.material), material.material, heading, position);
    material.material.textureRotation = TextureRotation(heading);
    return ACAPI_Attribute_Modify(&material);
}

} // namespace KorvexBase::Sync
