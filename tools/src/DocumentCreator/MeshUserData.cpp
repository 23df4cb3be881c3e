/*
 * Writes the texture and position settings of a created mesh into one user data document and sends
 * that document to the meshes. FillMeshUserData has to run first, since SendMeshUserData passes
 * the document on as it stands.
 */
#include "DocumentCreator/MeshUserData.h"

#include "BaseClient/ElementUserData.h"
#include "Config/KXLogger.h"
#include "GS/Guid.h"
#include "Handlers/ElementCommonReader.h"
#include "Ifc/GeoMesh.h"
#include "UserData/ElementSynchronisationInfo.h"
#include "UserData/KorvexUserData.h"
#include "UserData/TerrainPosition.h"

namespace {

constexpr char kSynchronisationBlock[] = "ElementSynchronisation";
constexpr char kTerrainBlock[] = "TerrainPosition";

} // namespace

void FillMeshUserData(KorvexUserData& document, const API_Guid& firstMesh, double boxAngle, bool textureCopied,
    const GeoMesh& mesh)
{
    if (textureCopied) {
        const std::string id = GuidText(firstMesh);
        // This is a local value, so the changes below reach the document through ToXml.
        ElementSynchronisationInfo synchronisation = document.GetElementSynchronisation(id);
        synchronisation.parent = id.c_str();
        synchronisation.headingOffset = -boxAngle;
        synchronisation.syncTopTexture = true;
        synchronisation.ToXml(document.GetData(kSynchronisationBlock));
    }
    if (mesh.HasBaseOffset()) {
        // A reference into the document: the position is read from the block, its offsets and
        // rotation are replaced, and it goes back to the same place.
        TiXmlElement& block = document.GetData(kTerrainBlock);
        TerrainPosition position(block);
        position.offsetX = mesh.GetBaseX();
        position.offsetY = mesh.GetBaseY();
        position.offsetZ = mesh.GetBaseZ();
        position.rotationZ = mesh.GetBaseRotationZ();
        position.ToXml(block);
    }
}

void SendMeshUserData(const std::vector<API_Guid>& meshes, const KorvexUserData& document)
{
    // A failure does not end the loop, so one refused mesh does not keep the data from the rest.
    for (const API_Guid& guid : meshes)
        if (const int answer = SendElementUserData(guid, document); answer != 0)
            KX_LOG(true, "CACDocumentCreator Error: the user data of mesh {0} was not stored: {1}", GuidText(guid),
                answer);
}
