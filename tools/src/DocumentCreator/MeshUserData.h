#pragma once
// The user data that ties a created terrain mesh to its texture and its place:
// "ElementSynchronisation" (the first mesh as parent, the heading offset, the top
// texture followed) when a texture was copied, and "TerrainPosition" (the base
// offset and rotation) when the mesh has a base offset. Sent to the base add-on
// for every created mesh with 'KXC1'; the mesh stands whatever the base add-on
// answers, and each failure is logged with the mesh's GUID and the code.
#include <vector>

#include "Api/ApiGuid.h"

class GeoMesh;
class KorvexUserData;

// Writes the blocks that apply into the document.
void FillMeshUserData(KorvexUserData& document, const API_Guid& firstMesh, double boxAngle, bool textureCopied,
    const GeoMesh& mesh);

// Sends the document for every mesh, once each.
void SendMeshUserData(const std::vector<API_Guid>& meshes, const KorvexUserData& document);
