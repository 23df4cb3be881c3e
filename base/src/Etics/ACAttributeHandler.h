#pragma once
// The anchoring of an external thermal insulation system and the wind-load areas
// of a building: the outer faces of its walls and all faces of its slabs go to
// the anchoring plug-in "Tetherix"; its answer is applied in one undo step on
// the target layer. Also removes the anchor objects placed earlier. One handler
// serves one command call.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <json/value.h>

#include "Addon/AddonIdentification.h"
#include "Api/ApiGuid.h"
#include "Elements/Poly3D.h"
#include "GS/GSTypes.h"

namespace KorvexBase {

// Keys "LANGUAGE", "CREATE_ANCHORS", "ETICS_LAYER", "REMOVE_ANCHORS", "STANDARD"; UTF-8 values.
using EticsSettings = std::map<std::string, std::string>;

class ACAttributeHandler {
public:
    // Builds the plug-in input into `input`, runs the plug-in and, with apply,
    // runs the undo step that reads its answer. Answers the code of the last
    // wall read, APIERR_NOSEL when the plug-in answered an error or failed by
    // itself (also while the host stops) or (with apply) answered no items,
    // APIERR_CANCEL when the host's stop ended the plug-in's run (logged as
    // such, not as a failure), or the error of the element collection. A failed
    // undo step raises a KXException with the host's code and text.
    GSErrCode CreateAnchoringWrapper(AddonIdentification& identity, Json::Value& input, bool selectionOnly, bool apply,
        bool anchors, const EticsSettings& settings);

    // Deletes the anchor objects of the project (all, or the selected ones) in
    // one undo step. Answers the deletion's result, 0 when there was none, -1
    // when the anchor library part is not loaded, or the host's error; a failed
    // undo step raises a KXException.
    GSErrCode RemoveAnchorageGSMObjects(bool all, const EticsSettings& settings);

private:
    // Appends the wall's faces to the input: the host's error of a step that failed.
    GSErrCode AddWallFaces(const API_Guid& wall, Json::Value& input);
    // The faces of the walls joined to the wall that lie in its facade plane.
    GSErrCode JoinedFaces(const API_Guid& wall, const Point3DKX& normal, double plane, std::vector<Poly3D>& faces);
    void AddSlabFaces(bool selectionOnly, Json::Value& input);
    // Reads the answer's items on the target layer.
    GSErrCode ApplyAnswer(const Json::Value& output, bool anchors, const EticsSettings& settings);
    // Collects the anchor objects and the layers they lie on.
    GSErrCode FindAnchors(bool all, Int32 anchorPart, std::vector<API_Guid>& anchors, std::vector<Int16>& layers);
};

// Runs the body as one undo step named `undoText`, with its log lines under the
// function's name; a failed step raises a KXException with the host's text.
void RunUndoStep(const char* function, const std::string& undoText, const std::function<GSErrCode()>& body);

// The setting, or the fallback when it is absent.
std::string SettingOr(const EticsSettings& settings, const std::string& key, const std::string& fallback);

} // namespace KorvexBase
