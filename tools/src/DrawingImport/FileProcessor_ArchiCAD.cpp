// The file processor's host-side creation steps, run on the main thread: parsed
// drawing documents, the interactive placement of a DXF drawing, terrain meshes
// and catalogue attributes.
#include <cmath>
#include <new>

#include <tinyxml.h>

#include "ACUtils.h"
#include "Addon.h"
#include "Addon/CKXDummyProgressListener.h"
#include "Addon/ProgressOperation.h"
#include "Api/ErrorCodes.h"
#include "Catalogue/CMaterialXMLParser.h"
#include "CatalogueAttributes/ACAttributeCreator.h"
#include "Config/KXLogger.h"
#include "Config/LocalizationManager.h"
#include "Diagnostics/exceptions.h"
#include "Dialogs/QuestionDialog.h"
#include "DocumentCreator/CACDocumentCreator.h"
#include "Drawing/CACDocument.h"
#include "Drawing/CDocumentXMLParser.h"
#include "DrawingImport/FileProcessor.h"
#include "DrawingImport/WorksheetMetadata.h"
#include "Ifc/GeoMesh.h"
#include "Library/utils.h"

namespace {

// Drawings are placed in metres from millimetres.
constexpr double kPlacementScale = 0.001;

std::wstring Localized(LocalizedStringCode code)
{
    return LocalizationManager::GetW(code);
}

// The answer of a document creation that counts as made.
bool IsCreated(int code)
{
    // An attribute that already exists does not make a parsed document fail. CreateDocumentStatic
    // does not use this test: there only 0 counts as made.
    return code == 0 || code == APIERR_ATTREXIST;
}

// The result text of a placement at the drawing's own coordinates, shown to the owner.
void ShowPlacementResult(AddonBase* owner, int code)
{
    if (owner == nullptr)
        return;
    std::wstring text;
    FileProcessor::AppendResultLine(LocalizedStringCode::STR_CAD_DETAIL, L"", code, text);
    owner->ShowAlert(text, LocalizedStringCode::STR_OPERATION_RESULT);
}

// The owner's progress operation for the placement; null without an owner, or
// while the download that posted the drawing still shows its own progress.
std::unique_ptr<ProgressOperation> OpenPlacementProgress(AddonBase* owner)
{
    if (owner == nullptr)
        return nullptr;
    // A progress window that cannot be opened must not stop the placement, so the error is only
    // logged and the caller goes on with a dummy listener.
    try {
        auto progress = std::make_unique<ProgressOperation>(*owner, Localized(LocalizedStringCode::STR_ADDON_NAME), 1);
        progress->NewProgressPhase(Localized(LocalizedStringCode::STR_DETAIL_PLACEMENT));
        return progress;
    } catch (const KXThrowable& error) {
        KX_LOG_AS(false, "FileProcessor::CreateDocumentStatic", "Placing without a progress window: {0}",
            error.ToString(0, false));
        return nullptr;
    }
}

// Runs the creation with the owner's progress operation, or with the dummy listener when there is
// none. Both objects live in this frame until CreateDocument returns, so the listener reference it
// gets stays valid.
int CreateWithProgress(CACDocumentCreator& creator, CACDocument& document, AddonBase* owner, double& size,
    std::vector<TTextureImageInfo>& textures)
{
    const TACTransformation identity;
    std::unique_ptr<ProgressOperation> progress = OpenPlacementProgress(owner);
    CKXDummyProgressListener dummy;
    MKXProgressListener& listener = progress ? static_cast<MKXProgressListener&>(*progress) : dummy;
    return creator.CreateDocument(document, "", kPlacementScale, identity, false, true, size, textures, listener, 0,
        TACBoundingBox());
}

} // namespace

CACDocumentCreator* FileProcessor::NewDocumentCreator()
{
    // A failed allocation gives null instead of an exception, and the callers return false on
    // null. An exception from the constructor itself would still pass through.
    return new (std::nothrow) CACDocumentCreator();
}

// The void pointers carry no type check: first must be a CDocumentXMLParser, second a
// std::wstring, and third must have been an MKXProgressListener pointer before it became void,
// since the cast back makes no base-class adjustment. Third may be null.
bool FileProcessor::CreateParsedDocuments(const CreationCall& call)
{
    return CreateParsedDocuments(*static_cast<CDocumentXMLParser*>(call.first), *static_cast<std::wstring*>(call.second),
        static_cast<MKXProgressListener*>(call.third));
}

// Creates the parser's documents one after another, appends one result line for the lot to text
// and returns true only if IsCreated accepted every code. A parser without documents returns false
// and leaves text unchanged.
bool FileProcessor::CreateParsedDocuments(CDocumentXMLParser& parser, std::wstring& text, MKXProgressListener* listener)
{
    constexpr const char* kFunction = "FileProcessor::CreateParsedDocuments";
    const std::vector<CACDocument*>& documents = parser.GetDocuments();
    if (documents.empty()) {
        KX_LOG_AS(true, kFunction, "CreateParsedDocuments Returns False");
        return false;
    }
    std::unique_ptr<CACDocumentCreator> creator(NewDocumentCreator());
    if (!creator)
        return false;
    const TACBoundingBox clip = parser.ParseClip();
    const TACTransformation transformation = parser.ParseTransformation();
    CKXDummyProgressListener dummy;
    MKXProgressListener& progress = listener != nullptr ? *listener : dummy;
    int error = 0;
    bool allCreated = true;
    for (std::size_t index = 0; index < documents.size(); ++index) {
        double size = 1.0;
        // Parsed documents are created at scale 1.0, unlike a placed drawing. Their texture
        // records are collected in m_textureInfos, from which CreateMesh takes the last, so a
        // drawing must be created before the mesh it is to texture.
        error = creator->CreateDocument(*documents[index], "", 1.0, transformation, false, true, size, m_textureInfos,
            progress, 0, clip);
        // A failed document is logged and the loop goes on with the next. The index starts at 0,
        // so the second of three is logged as 2 of 3.
        if (!IsCreated(error)) {
            allCreated = false;
            KX_LOG_AS(true, kFunction, "Document {0} of {1} failed: {2}", index + 1, documents.size(), error);
        }
    }
    AppendResultLine(LocalizedStringCode::STR_CADASTRE, L"", error, text);
    if (error == 0)
        m_boundingBox.AddBox(creator->GetCreatedDocumentAABB());
    return allCreated;
}

// Runs the interactive placement, then publishes its box for GetBoundingBox. A return of 0 also
// covers a placement the user gave up, in which case the published box is a default one.
int FileProcessor::PlaceDocument(CACDocument& document)
{
    // The texture records of a placed drawing come too late for the meshes of its
    // folder, which the processing created before the placement ran.
    TACBoundingBox placed;
    std::vector<TTextureImageInfo> pictures;
    const int code = CreateDocumentStatic(document, &m_owner, placed, pictures);
    // Locked only after the interaction, so a GetBoundingBox call on another thread does not wait
    // for the user. The box is replaced even when the placement failed, so that an earlier
    // drawing's box does not linger.
    std::lock_guard<std::mutex> lock(m_placedMutex);
    m_placedBox = placed;
    return code;
}

// Gives a copy of the last placement's box, not m_boundingBox, which grows with the parsed
// documents and meshes.
TACBoundingBox FileProcessor::GetBoundingBox()
{
    std::lock_guard<std::mutex> lock(m_placedMutex);
    return m_placedBox;
}

// Measures the drawing, asks for a point, moves the document's origin for the creation and moves
// it back afterwards. The caller's box grows only when the creation returns 0.
int FileProcessor::CreateDocumentStatic(CACDocument& document, AddonBase* owner, TACBoundingBox& box,
    std::vector<TTextureImageInfo>& textures)
{
    constexpr const char* kFunction = "FileProcessor::CreateDocumentStatic";
    CACDocumentCreator creator;
    double size = 1.0;
    const TACBoundingBox drawing = creator.GetDocumentAABB(document, kPlacementScale, TACTransformation(), size,
        TACBoundingBox());
    // An empty drawing has nothing to place: its box would stretch the rubber band without end.
    if (drawing.IsEmpty()) {
        KX_LOG_AS(true, kFunction, "Failed to create DXF Document: {0}", static_cast<int>(APIERR_BADPARS));
        ShowPlacementResult(owner, APIERR_BADPARS);
        return APIERR_BADPARS;
    }
    Host::Coord3 point;
    const LocalizedStringCode prompt = LocalizedStringCode::STR_SELECT_PLACEMENT_POSITION;
    const bool picked = CACUtils::PickPlacementPoint(drawing.maxX - drawing.minX, drawing.maxY - drawing.minY, point,
        &prompt);
    double shiftX = 0.0;
    double shiftY = 0.0;
    // Box and point are in metres while the origin is in drawing units, hence the division. With
    // minX 2 and a picked x of 12 the shift is 10 / 0.001 = 10000 units; with maxY 5 and a picked
    // y of 3 it is -2 / 0.001 = -2000.
    if (picked) {
        // The drawing's upper-left corner lands on the point.
        shiftX = (point.x - drawing.minX) / kPlacementScale;
        shiftY = (point.y - drawing.maxY) / kPlacementScale;
        document.originX += shiftX;
        document.originY += shiftY;
    } else if (!ShowQuestionDialog(LocalizedStringCode::STR_DETAIL_PLACEMENT_ABORTED_QUESTION,
                   LocalizedStringCode::STR_DETAIL_PLACEMENT)) {
        // Declining is no error: the result is 0, and neither the box nor the document has been
        // changed. Agreeing to the question goes on with both shifts at 0, so the drawing keeps
        // its own coordinates.
        if (owner != nullptr)
            owner->ShowAlert(Localized(LocalizedStringCode::STR_DETAIL_PLACEMENT_ABORTED),
                LocalizedStringCode::STR_OPERATION_RESULT);
        return 0;
    }
    const int code = CreateWithProgress(creator, document, owner, size, textures);
    KX_LOG_AS(false, kFunction, "Created DXF Document finished");
    if (code == 0) {
        box.AddBox(creator.GetCreatedDocumentAABB());
        KX_LOG_AS(false, kFunction, "Created DXF Document: {0}", document.name);
    } else {
        KX_LOG_AS(true, kFunction, "Failed to create DXF Document: {0}", code);
    }
    // The document belongs to the caller, so the shift is taken back once the creation has used
    // it. Otherwise placing the same document again would add a second shift to the first.
    if (picked) {
        document.originX -= shiftX;
        document.originY -= shiftY;
    } else {
        // Only this path shows the outcome in an alert; after a picked point it goes to the log
        // and the return code.
        ShowPlacementResult(owner, code);
    }
    return code;
}

// Third is dereferenced here, so unlike in CreateParsedDocuments it must not be null. The flag
// becomes orthoPhotoHint.
bool FileProcessor::CreateMesh(const CreationCall& call)
{
    return CreateMesh(*static_cast<GeoMesh*>(call.first), *static_cast<std::wstring*>(call.second),
        *static_cast<MKXProgressListener*>(call.third), call.flag);
}

bool FileProcessor::CreateMesh(GeoMesh& mesh, std::wstring& text, MKXProgressListener& listener, bool orthoPhotoHint)
{
    std::unique_ptr<CACDocumentCreator> creator(NewDocumentCreator());
    if (!creator)
        return false;
    // The newest texture record is used. The pointer leads into m_textureInfos, so nothing may be
    // added to that vector until the creation below has returned.
    const TTextureImageInfo* texture = m_textureInfos.empty() ? nullptr : &m_textureInfos.back();
    PlaceMeshFromTrace(mesh);
    int code = creator->CreateMesh(mesh, texture, GetAddonTexturesDir(), listener, TACTransformation());
    AppendResultLine(LocalizedStringCode::STR_GEOMESH, L"", code, text);
    if (code != 0)
        return false;
    const std::wstring tip = Localized(LocalizedStringCode::STR_GEOMESH_TIP_ORTOFOTO);
    // The same text can gather the lines of several steps, so the search keeps the tip from being
    // repeated for each mesh without a texture.
    if (texture == nullptr && orthoPhotoHint && text.find(tip) == std::wstring::npos)
        text += L"\n" + tip + L"\n";
    m_boundingBox.AddBox(creator->GetCreatedDocumentAABB());
    return true;
}

// Sets the mesh's base and rotation from the map layout's placement, or from the trace settings
// when that cannot be had. Without a trace element the mesh keeps the base it came with, so this
// has to run before the mesh is created.
void FileProcessor::PlaceMeshFromTrace(GeoMesh& mesh)
{
    const TiXmlElement* trace = WorksheetMetadata::FindTrace(Metadata());
    if (trace == nullptr)
        return;
    const TraceSettings settings = WorksheetMetadata::ReadTrace(*trace);
    double x = 0.0;
    double y = 0.0;
    double angle = 0.0;
    double fourth = 0.0;
    double rotation = 0.0;
    if (CACUtils::GetMapLayoutPlacement(x, y, angle, fourth) == 0) {
        x = -x;
        y = -y;
        // Sine and cosine bring the angle into the range from -pi to pi: 3/2 pi, about 4.712,
        // becomes about -1.571.
        rotation = std::atan2(std::sin(angle), std::cos(angle));
    } else {
        x = settings.offsetX;
        y = settings.offsetY;
    }
    // The height comes from the trace settings in both cases, with its sign turned: an offsetZ of
    // 250 gives -250. The x and y offsets of the fallback keep their sign.
    const double z = -settings.offsetZ;
    mesh.SetBase(x, y, z, rotation);
}

bool FileProcessor::CreateAttributes(const CreationCall& call)
{
    return CreateAttributes(*static_cast<CMaterialXMLParser*>(call.first), *static_cast<std::wstring*>(call.second));
}

// Creates the parser's records kind by kind and appends a result line for each. A parser without
// records returns false.
bool FileProcessor::CreateAttributes(CMaterialXMLParser& parser, std::wstring& text)
{
    ACAttributeCreator creator;
    bool result = false;
    // One kind of records: each created, logged and reported; a kind with records
    // decides the result anew.
    auto createKind = [&](const auto& records, const char* logLine, LocalizedStringCode key, auto create) {
        if (records.empty())
            return;
        // Starting again from false means that the last kind with records sets the result, and one
        // success within it is enough. If a fill succeeds and every composite then fails, the
        // method returns false; without composites the fill's success would stand.
        result = false;
        for (const auto& record : records) {
            std::wstring name;
            int code = create(record, name);
            KX_LOG_AS(false, "FileProcessor::CreateAttributes", logLine, name, code);
            AppendResultLine(key, name, code, text);
            result = result || code == 0;
        }
    };
    createKind(parser.GetFills(), "Create fill '{0}' err: {1}", LocalizedStringCode::STR_FILL,
        [&](const auto& fill, std::wstring& name) { return creator.CreateFill(*fill, name); });
    createKind(parser.GetMaterials(), "Create material '{0}' err: {1}", LocalizedStringCode::STR_MATERIAL,
        [&](const auto& material, std::wstring& name) { return creator.CreateSurfaceMaterial(material, name); });
    createKind(parser.GetBuildingMaterials(), "Create building material '{0}' err: {1}",
        LocalizedStringCode::STR_BUILDING_MATERIAL,
        [&](const auto& material, std::wstring& name) { return creator.CreateBuildingMaterial(material, name); });
    createKind(parser.GetProfiles(), "Create profile '{0}' err: {1}", LocalizedStringCode::STR_PROFILE,
        [&](const auto& profile, std::wstring& name) { return creator.CreateProfile(profile, name); });
    createKind(parser.GetComposites(), "Create composite '{0}' err: {1}", LocalizedStringCode::STR_COMPOSITE,
        [&](const auto& composite, std::wstring& name) { return creator.CreateComposite(composite, name, text); });
    // A second pass, so that every composite has been through CreateComposite before one is
    // assigned. The outcome goes into text only and leaves the result as it is.
    for (const CompositeStruct& composite : parser.GetComposites())
        if (composite.applyOnSelection)
            AppendAssignment(creator, composite, text);
    return result;
}

// Appends one line telling how the assignment to the selection went. An error takes precedence
// over the count, and a count below 1 is reported as not assigned.
void FileProcessor::AppendAssignment(ACAttributeCreator& creator, const CompositeStruct& composite, std::wstring& text)
{
    std::wstring name;
    int32_t assigned = 0;
    const GSErrCode error = creator.AssignCompositeToSelection(composite, name, assigned);
    std::wstring status;
    if (error != 0) {
        status = Localized(LocalizedStringCode::STR_ASSIGN_FAILED);
    } else if (assigned < 1) {
        status = Localized(LocalizedStringCode::STR_NOT_ASSIGNED);
    } else {
        status = Localized(LocalizedStringCode::STR_ASSIGNED_NR);
        // The localized text carries the placeholder {0}; with three elements assigned it is
        // replaced by 3.
        CUtils::ReplaceAllSubstrings(status, L"{0}", std::to_wstring(assigned));
    }
    text += Localized(LocalizedStringCode::STR_COMPOSITE) + L" " + name + L" " + status + L"\n";
}
