#pragma once
// The draped image of a terrain mesh as a surface material. Beside the image
// "<stem>.png" lie "<stem>.png.mesh" (the image cut to the mesh) and, optionally,
// "<stem>.png.texture" (its master copy): they are renamed to "<stem>_mesh.png"
// and "<stem>_mesh.png.texture" and copied into the textures folder, and a
// surface material named "<stem's file name>_mesh.png" with that texture over the
// mesh's width and depth is made. Main thread only.
#include <string>

#include "GS/GSTypes.h"

class ACAttributeCreator;
struct TTextureImageInfo;

struct MeshTexture {
    // The surface material's host index (0 when none was made).
    Int16 material = 0;
    // True when the master copy reached the textures folder: the folder then holds
    // a texture the mesh's user data refers to.
    bool copied = false;
};

// The texture of the record's image over a mesh of that width and depth. An image
// path too short to have a stem (4 characters or fewer) gives no texture: nothing
// is moved, copied or made, and a line is logged.
MeshTexture MakeMeshTexture(ACAttributeCreator& creator, const TTextureImageInfo& record,
    const std::wstring& texturesFolder, double width, double depth);
