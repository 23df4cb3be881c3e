// Terrain meshes: the mesh outline as a host mesh with its heights, the inner
// points as level lines, the draped texture as the top surface material, and the
// data that ties the mesh to its texture and place, kept by the base add-on.
// A mesh the host refuses is tried once more from its point file read sorted.
#include "DocumentCreator/CACDocumentCreator.h"

#include "Api/ElementTypes.h"
#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "ACUtils.h"
#include "APIErrorTexts.h"
#include "Attributes/HostHandleItems.h"
#include "Binding/OwnResources.h"
#include "Config/KXLogger.h"
#include "Diagnostics/exceptions.h"
#include "DocumentCreator/CreatorParts.h"
#include "DocumentCreator/HostHandles.h"
#include "DocumentCreator/LibraryConnection.h"
#include "DocumentCreator/MeshPolygon.h"
#include "DocumentCreator/MeshTexture.h"
#include "DocumentCreator/MeshUserData.h"
#include "DocumentCreator/OrientedBox.h"
#include "Drawing/TTextureImageInfo.h"
#include "HostUtils/TACUseDatabase.h"
#include "Ifc/GeoMesh.h"
#include "UserData/KorvexUserData.h"

namespace {

constexpr char kMeshUndoName[] = "Create mesh";
// The skirt of a created mesh reaches down to 1 m below the lowest point of a
// terrain that lies lower than that.
constexpr Int16 kMeshSkirt = 1;
constexpr double kSkirtBottom = 1.0;

// A piece's heights (by ancestry) and the level lines again; reported when they cannot be made.
GSErrCode FillPieceMemo(const MeshPolygon& polygon, const Host::RegularizedPoly& piece, API_ElementMemo& memo)
{
    const std::size_t points = HandleItemCount(piece.coords);
    memo.heights = NewItemsHandle<double>(points);
    if (memo.heights == nullptr) {
        ReportHostFailure("Mesh pieces memo alloc/fill", APIERR_MEMFULL);
        return APIERR_MEMFULL;
    }
    const std::size_t ids = HandleItemCount(piece.vertexIds);
    for (std::size_t i = 1; i < points; ++i)
        (*memo.heights)[i] = polygon.HeightOf(i < ids ? (*piece.vertexIds)[i] : 0, (*piece.coords)[i]);
    if (const GSErrCode error = polygon.FillLevelLines(memo); error != NoError) {
        ReportHostFailure("Mesh pieces memo alloc/fill", error);
        return error;
    }
    return NoError;
}

// The polygon of the first created mesh read back: its points and heights.
OrientedBox BoxOfCreated(const API_Guid& guid)
{
    API_Element element{};
    element.header.guid = guid;
    API_ElementMemo memo{};
    const ScopedMemo release(memo);
    if (ACAPI_Element_Get(&element, 0) != NoError ||
        ACAPI_Element_GetMemo(guid, &memo, Host::MemoPolygon | Host::MemoHeights) != NoError || memo.coords == nullptr)
        return OrientedBox{};
    const std::size_t points = HandleItemCount(memo.coords);
    const std::size_t heights = HandleItemCount(memo.heights);
    return OrientedBox::Of(std::vector<Host::Coord>(*memo.coords, *memo.coords + points),
        heights == 0 ? std::vector<double>() : std::vector<double>(*memo.heights, *memo.heights + heights));
}

} // namespace

int CACDocumentCreator::CreateMesh(GeoMesh& mesh, const TTextureImageInfo* textureRecord,
    const std::wstring& texturesFolder, MKXProgressListener&, const TACTransformation& transformation)
{
    int result = APIERR_BADPARS;
    if (MeshPolygon::IsFinite(mesh)) {
        const TACUseDatabase floorPlan(Host::FloorPlanDatabase);
        std::optional<MeshTexture> texture;
        result = CreateMeshInternal(mesh, textureRecord, texture, texturesFolder, transformation);
        GeoMesh sorted;
        // Without a point file to read again (a mesh built in code, a file gone) the
        // first attempt's answer stands.
        if (result != NoError && sorted.LoadFromFile(mesh.GetFilename(), true) == GeoMesh::kLoaded) {
            // The base belongs to the mesh, not to its file: the retry keeps it.
            sorted.SetBase(mesh.GetBaseX(), mesh.GetBaseY(), mesh.GetBaseZ(), mesh.GetBaseRotationZ());
            result = CreateMeshInternal(sorted, textureRecord, texture, texturesFolder, transformation);
        }
    }
    if (result != NoError)
        KX_LOG(true, "CACDocumentCreator Error: CreateMesh failed to create with {0}\n", Host::ErrorName(result));
    return result;
}

int CACDocumentCreator::CreateMeshInternal(GeoMesh& mesh, const TTextureImageInfo* textureRecord,
    std::optional<MeshTexture>& texture, const std::wstring& texturesFolder, const TACTransformation& transformation)
{
    // Non-finite numbers would reach the host's geometry: refused before any host call.
    if (!MeshPolygon::IsFinite(mesh))
        return APIERR_BADPARS;
    const Point3DKX offset = ProjectOffset();
    API_Element element{};
    element.header.type = Host::MeshElement;
    if (const GSErrCode error = ACAPI_Element_GetDefaults(&element, nullptr); error != NoError)
        return error;
    const Int32 outline = static_cast<Int32>(mesh.GetOutline().size());
    if (outline < 3)
        return APIERR_BADPARS;
    element.header.layer = 1;
    element.mesh.coordCount = outline + 1;
    element.mesh.contourCount = 1;
    element.mesh.arcCount = 0;
    element.mesh.skirt = kMeshSkirt;
    element.mesh.level = 0.0;
    if (const double lowest = mesh.GetAABB().minZ; lowest < kSkirtBottom)
        element.mesh.skirtLevel = kSkirtBottom - lowest;
    const MeshPolygon polygon(mesh, transformation, offset);
    if (textureRecord != nullptr && !texture) {
        const TACBoundingBox box = polygon.OutlineBox();
        texture = MakeMeshTexture(m_attributeCreator, *textureRecord, texturesFolder, box.maxX - box.minX,
            box.maxY - box.minY);
    }
    const MeshTexture made = texture.value_or(MeshTexture{});
    if (textureRecord != nullptr)
        element.mesh.topMaterial = made.material;
    API_ElementMemo memo{};
    const ScopedMemo release(memo);
    if (polygon.FillPolygon(memo) != NoError || polygon.FillLevelLines(memo) != NoError)
        return APIERR_MEMFULL;

    KX_LOG(false, "Undoable session: {0}", kMeshUndoName);
    int result = NoError;
    const GSErrCode step = ACAPI_CallUndoableCommand(GS::UniString::FromUtf8(kMeshUndoName), [&]() -> GSErrCode {
        result = RunMeshCommand(mesh, polygon, element, memo, made.copied, texturesFolder, transformation);
        return NoError;
    });
    KX_LOG(false, "Undoable session end, {0}, {1}", 0, static_cast<int>(step));
    if (step != NoError)
        throw KXException(step, APIErrorTexts().GetText(step).c_str());
    return result;
}

int CACDocumentCreator::RunMeshCommand(const GeoMesh& mesh, const MeshPolygon& polygon, API_Element& element,
    API_ElementMemo& memo, bool textureCopied, const std::wstring& texturesFolder,
    const TACTransformation& transformation)
{
    GS::Array<API_Guid> created;
    GSErrCode result = ACAPI_Element_Create(&element, &memo);
    if (result == NoError) {
        AppendToGroup(&created, element.header.guid);
    } else if (result == APIERR_IRREGULARPOLY) {
        const PolygonCounts counts{&element.mesh.coordCount, &element.mesh.contourCount, &element.mesh.arcCount};
        CreateRegularizedPieces(kPolygonTexts, element, counts, memo, &created,
            [&polygon](const Host::RegularizedPoly& piece, API_ElementMemo& pieceMemo) {
                return FillPieceMemo(polygon, piece, pieceMemo);
            });
        result = created.IsEmpty() ? APIERR_IRREGULARPOLY : NoError;
    }
    if (result != NoError)
        return result;
    ExtendCreatedBox(polygon.OutlineBox());
    const std::vector<API_Guid> meshes(created.begin(), created.end());
    const OrientedBox box = BoxOfCreated(meshes.front());
    KorvexUserData document;
    FillMeshUserData(document, meshes.front(), box.angle, textureCopied, mesh);
    if (textureCopied)
        ConnectLibraries({texturesFolder}, {kTexturesLibraryName}, true);
    // The terrain position must not be lost: a document holding it is always sent.
    if (!textureCopied
        && IsIdentity2DTransformation(transformation.m00, transformation.m01, transformation.m10, transformation.m11,
            transformation.tx, transformation.ty)
        && document.IsDefault())
        return result;
    SendMeshUserData(meshes, document);
    return result;
}
