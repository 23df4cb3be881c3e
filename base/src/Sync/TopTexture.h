#pragma once
// The top texture of a follower mesh re-cut to its parent: the texture's master
// picture (the texture file's path with ".texture" appended) is tiled 2 × 2 and
// the window of one picture's size that the parent's position (turned by its
// heading) falls on is written over the texture file, beside it first and then
// moved into place; the folder is connected as the textures library. The
// material's texture rotation becomes the parent's heading, negated, in degrees.
#include <optional>

#include "Api/HostFunctionList.h"

namespace KorvexBase::Sync {

struct TextureCut {
    int x = 0;
    int y = 0;
};

// Where the picture is cut from the tiled master: the texture covers sx × sy
// model units with width × height pixels. nullopt when a size is 0 or less (or
// not a number) or the picture is empty: the picture is then left alone.
std::optional<TextureCut> CutOf(double sx, double sy, int width, int height, double heading, const Host::Coord3& position);

// The texture rotation, in degrees, of a heading in radians.
double TextureRotation(double heading);

// Re-cuts the top texture of the mesh; NoError when the material cannot be read
// or is the host's own to place, else the code of the material's modification.
GSErrCode RecutTopTexture(const API_Element& mesh, double heading, const Host::Coord3& position);

} // namespace KorvexBase::Sync
