/*
 * Turns walls and slabs into a list of faces for a plug-in, and finds and deletes anchor objects
 * by their library part. For the plug-in, each wall is read with the neighbours joined to it,
 * slabs are added after the walls, and the collected JSON is sent in one run. Removal first looks
 * up the library part, then collects the matching objects and their layers, and deletes them with
 * those layers opened. Changes to the project go through RunUndoStep, which throws when the host
 * reports a failed step, while other failures come back as codes.
 */
#include "Etics/ACAttributeHandler.h"

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

#include <json/writer.h>

#include "APIErrorTexts.h"
#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Config/KXLogger.h"
#include "Diagnostics/exceptions.h"
#include "Etics/AnchoringInput.h"
#include "Etics/ElementFaces.h"
#include "Etics/LayerFlagsGuard.h"
#include "Etics/WallNormal.h"
#include "GS/Blocks.h"
#include "Plugins/PluginManager.h"
#include "Services/ElementDeletion.h"
#include "Thermal/ThermalGeometry.h"

namespace KorvexBase {

namespace {

constexpr const char* kAnchoringFunction = "ACAttributeHandler::CreateAnchoringWrapper";
constexpr const char* kRemovalFunction = "ACAttributeHandler::RemoveAnchorageGSMObjects";
constexpr const char* kAnchorUniqueId = "{103E8D2C-8230-42E1-9597-46F84CCE28C0}-{B21C2BBA-BBC9-4F68-B749-1FC567147332}";
constexpr const char* kAnchorFileName = "ETICS_anchor.gsm";
constexpr GSErrCode kPartNotLoaded = -1;

GSErrCode ReadElement(const API_Guid& guid, API_Element& element)
{
    // Clearing first leaves the guid as the only key for the read, with nothing left over from an
    // earlier element.
    element = API_Element{};
    element.header.guid = guid;
    return ACAPI_Element_Get(&element, 0);
}

// The distance of the face's plane from the origin along its normal.
double PlaneOf(const Poly3D& face)
{
    // Dividing by the length makes the result independent of the normal's scale: normal (0, 2, 0)
    // and point (5, 3, 0) give 6 / 2 = 3. A zero normal gives 0, and the outline must hold at
    // least one point.
    const double length = Thermal::Length(face.normal);
    return length > 0.0 ? Thermal::Dot(face.normal, face.outline.front()) / length : 0.0;
}

bool NormalsDiffer(const Point3DKX& a, const Point3DKX& b)
{
    // One component beyond the tolerance is enough, so opposite normals count as different too.
    return std::abs(a.x - b.x) > kFaceDistance || std::abs(a.y - b.y) > kFaceDistance || std::abs(a.z - b.z) > kFaceDistance;
}

void CopyText(const char* text, char* target, std::size_t size)
{
    // One byte is kept for the terminator, so a target of 8 takes at most 7 characters; size must
    // be at least 1.
    const std::size_t length = std::min(std::strlen(text), size - 1);
    std::memcpy(target, text, length);
    target[length] = '\0';
}

// The anchor library part's index: the search's error, kPartNotLoaded when it is not loaded.
GSErrCode FindAnchorPart(Int32& index)
{
    Host::LibPartRecord part;
    CopyText(kAnchorUniqueId, part.identifier, sizeof part.identifier);
    CopyText(kAnchorFileName, part.fileName, sizeof part.fileName);
    part.withLocation = true;
    const GSErrCode error = ACAPI_LibPart_Search(&part);
    // The handle is released before the error is looked at, so that the early returns do not leak
    // it.
    GS::DisposeHandle(part.location);
    // A part that the libraries do not hold is not found by name: it is not loaded.
    if (error == APIERR_BADNAME)
        return kPartNotLoaded;
    if (error != NoError)
        return error;
    index = part.index;
    // A search that succeeds with index 0 also counts as not loaded.
    return index == 0 ? kPartNotLoaded : NoError;
}

// The plug-in's error as one line: its text, or its JSON.
std::string ErrorText(const Json::Value& error)
{
    // A plain text is returned as it is, since the JSON writer would put quotes around it.
    if (error.isString())
        return error.asString();
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, error);
}

} // namespace

std::string SettingOr(const EticsSettings& settings, const std::string& key, const std::string& fallback)
{
    const auto found = settings.find(key);
    return found != settings.end() ? found->second : fallback;
}

void RunUndoStep(const char* function, const std::string& undoText, const std::function<GSErrCode()>& body)
{
    KX_LOG_AS(false, function, "Undoable session: {0}", undoText);
    // The body's code is kept apart from the host's so that the log shows both; the host's code
    // alone decides whether to throw.
    GSErrCode bodyResult = NoError;
    const GSErrCode result = ACAPI_CallUndoableCommand(GS::UniString::FromUtf8(undoText), [&]() {
        bodyResult = body();
        return bodyResult;
    });
    KX_LOG_AS(false, function, "Undoable session end, {0}, {1}", bodyResult, result);
    if (result != NoError)
        throw KXException(result, APIErrorTexts().GetText(result).c_str());
}

GSErrCode ACAttributeHandler::CreateAnchoringWrapper(AddonIdentification& identity, Json::Value& input,
    bool selectionOnly, bool apply, bool anchors, const EticsSettings& settings)
{
    std::vector<API_Guid> walls;
    if (const GSErrCode error = CollectElements(Host::WallElement, selectionOnly, walls); error != NoError)
        return error;
    // A wall that fails adds no faces and does not stop the loop; the next wall's code replaces
    // its own.
    GSErrCode result = NoError;
    for (const API_Guid& wall : walls)
        result = AddWallFaces(wall, input);
    AddSlabFaces(selectionOnly, input);
    Json::Value output;
    if (PluginManager::ExecutePluginStandalone(identity, L"Tetherix", input, output)) {
        // The host's stop ended the run: nothing failed that the user should hear of.
        KX_LOG_AS(false, kAnchoringFunction, "The anchoring plug-in's run was ended: the host is stopping");
        return APIERR_CANCEL;
    }
    if (output.isObject() && output.isMember("error")) {
        // A failed computation (or a plug-in that did not run) is no success.
        KX_LOG_AS(true, kAnchoringFunction, "The anchoring plug-in failed: {0}", ErrorText(output["error"]));
        return APIERR_NOSEL;
    }
    // Without apply the plug-in has still run and its error has been checked, but the answer is
    // not used further.
    if (!apply)
        return result;
    if (const GSErrCode error = ApplyAnswer(output, anchors, settings); error != NoError)
        return error;
    return result;
}

GSErrCode ACAttributeHandler::AddWallFaces(const API_Guid& wall, Json::Value& input)
{
    API_Element element;
    if (const GSErrCode error = ReadElement(wall, element); error != NoError)
        return error;
    // Read without adding: the plug-in gets the caller's members as they were sent.
    const Int32 definition = AnchorDefinition(
        input.isObject() ? std::as_const(input)["composites"] : Json::Value::nullSingleton(), element.wall.composite);
    const Point3DKX normal = WallNormal(element.wall);
    std::vector<Poly3D> own;
    if (const GSErrCode error = ElementFaces(wall, {normal, std::nullopt}, own); error != NoError)
        return error;
    std::vector<Poly3D> joined;
    // The plane comes from the first own face; without own faces there is none to compare the
    // neighbours with, so they are not asked.
    if (!own.empty())
        if (const GSErrCode error = JoinedFaces(wall, normal, PlaneOf(own.front()), joined); error != NoError)
            return error;
    // Faces are appended only after all the reads have succeeded, so a failing wall leaves the
    // input untouched.
    for (const Poly3D& face : MergeJoinedFaces(std::move(own), std::move(joined)))
        AppendFace(input, face, definition);
    return NoError;
}

GSErrCode ACAttributeHandler::JoinedFaces(const API_Guid& wall, const Point3DKX& normal, double plane,
    std::vector<Poly3D>& faces)
{
    Host::WallRelations relations;
    if (const GSErrCode error = ACAPI_Element_GetRelations(wall, Host::WallElement, &relations); error != NoError)
        return error;
    std::vector<API_Guid> others(relations.connectedAtBegin.begin(), relations.connectedAtBegin.end());
    others.insert(others.end(), relations.connectedAtEnd.begin(), relations.connectedAtEnd.end());
    for (const API_Guid& other : others) {
        API_Element element;
        // A neighbour with the same normal is skipped, as is one that cannot be read; only walls
        // facing another way can contribute here.
        if (ReadElement(other, element) != NoError || !NormalsDiffer(WallNormal(element.wall), normal))
            continue;
        // The code is dropped on purpose of the loop: one neighbour's failure does not fail the
        // wall being read.
        ElementFaces(other, {normal, plane}, faces);
    }
    return NoError;
}

void ACAttributeHandler::AddSlabFaces(bool selectionOnly, Json::Value& input)
{
    std::vector<API_Guid> slabs;
    // Slabs are optional: if collecting them fails, the input goes on with the walls alone.
    if (CollectElements(Host::SlabElement, selectionOnly, slabs) != NoError)
        return;
    for (const API_Guid& slab : slabs) {
        API_Element element;
        std::vector<Poly3D> faces;
        // A slab that cannot be read is passed over without affecting the result of the call.
        if (ReadElement(slab, element) != NoError || ElementFaces(slab, {}, faces) != NoError)
            continue;
        for (const Poly3D& face : faces)
            AppendFace(input, face, kNoAnchorDefinition);
    }
}

GSErrCode ACAttributeHandler::ApplyAnswer(const Json::Value& output, bool anchors, const EticsSettings& settings)
{
    const Json::Value& items = output.isObject() ? output["geometry"] : Json::Value::nullSingleton();
    // Checked before the undo step opens, so an empty answer leaves no step behind.
    if (!items.isArray() || items.empty())
        return APIERR_NOSEL;
    const std::string undoText =
        SettingOr(settings, "CREATE_ANCHORS", anchors ? "Create anchorage" : "Create wind load");
    RunUndoStep(kAnchoringFunction, undoText, [&]() {
        Int16 layer = 0;
        FindOrCreateLayer(SettingOr(settings, "ETICS_LAYER", anchors ? "ETICS - Anchors" : "Wind load"), layer);
        // The guard lives to the end of the body, so the layer stays opened during the whole loop.
        const LayerFlagsGuard opened(layer);
        for (const Json::Value& item : items)
            ReadAnchoringItem(item);
        return NoError;
    });
    return NoError;
}

GSErrCode ACAttributeHandler::RemoveAnchorageGSMObjects(bool all, const EticsSettings& settings)
{
    // The part index comes first because it is the only mark by which FindAnchors recognises an
    // anchor.
    Int32 anchorPart = 0;
    if (const GSErrCode error = FindAnchorPart(anchorPart); error != NoError)
        return error;
    std::vector<API_Guid> anchors;
    std::vector<Int16> layers;
    if (const GSErrCode error = FindAnchors(all, anchorPart, anchors, layers); error != NoError)
        return error;
    // Returning here avoids an undo step that changes nothing.
    if (anchors.empty())
        return NoError;
    GSErrCode deletion = NoError;
    RunUndoStep(kRemovalFunction, SettingOr(settings, "REMOVE_ANCHORS", "Remove anchors"), [&]() {
        // The guards are held in the vector until the body returns, so every layer remains opened
        // during the deletion.
        std::vector<std::unique_ptr<LayerFlagsGuard>> opened;
        for (Int16 layer : layers)
            opened.push_back(std::make_unique<LayerFlagsGuard>(layer));
        // The deletion's code leaves through the outer variable while the body answers NoError, so
        // a failed deletion is returned to the caller and not reported as the body's error.
        deletion = DeleteElements(anchors, Host::ObjectElement);
        return NoError;
    });
    return deletion;
}

GSErrCode ACAttributeHandler::FindAnchors(bool all, Int32 anchorPart, std::vector<API_Guid>& anchors,
    std::vector<Int16>& layers)
{
    std::vector<API_Guid> objects;
    // CollectElements takes a selection-only flag, hence the negation.
    if (const GSErrCode error = CollectElements(Host::ObjectElement, !all, objects); error != NoError)
        return error;
    std::set<Int16> seen;
    for (const API_Guid& object : objects) {
        API_Element element;
        if (ReadElement(object, element) != NoError || element.object.libraryPart != anchorPart)
            continue;
        anchors.push_back(object);
        // The insert reports true only for a layer not met before, so each layer gets one guard:
        // objects on layers 5, 3, 5 give 5, 3, sorted below to 3, 5.
        if (seen.insert(element.header.layer).second)
            layers.push_back(element.header.layer);
    }
    std::sort(layers.begin(), layers.end());
    return NoError;
}

} // namespace KorvexBase
