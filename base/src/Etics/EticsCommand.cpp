// 'KXC7': the anchoring and wind-load command. Its "operation" chooses between
// removing placed anchors, nothing ("interactive"), and a computation through
// the anchoring plug-in, alone ("compute_anchorage") or applied
// ("apply_anchorage").
#include <string>

#include "Addon/HandlerGuard.h"
#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Config/LocalizationManager.h"
#include "Etics/ACAttributeHandler.h"
#include "Etics/AnchoringInput.h"
#include "GS/Blocks.h"
#include "Services/AddonWrapper.h"
#include "Services/DataServices.h"
#include "Wire/EntryReaders.h"

namespace KorvexBase {

namespace {

// An unknown "operation".
constexpr GSErrCode kUnknownOperation = APIERR_BADPARS;

struct EticsCall {
    GSHandle parameters = nullptr;
    GSPtr result = nullptr;
    std::string operation;
    std::string language;
    std::string standard;
};

// Stores the text entry under the key when it is present.
void ReadSetting(GSHandle parameters, const char* entry, const char* key, EticsSettings& settings)
{
    GS::UniString value;
    if (ReadText(parameters, {entry}, value) == NoError)
        settings[key] = value.ToUtf8();
}

EticsSettings ReadSettings(const EticsCall& call)
{
    EticsSettings settings;
    if (!call.language.empty())
        settings["LANGUAGE"] = call.language;
    ReadSetting(call.parameters, "cmd_create_anchors", "CREATE_ANCHORS", settings);
    ReadSetting(call.parameters, "target_layer", "ETICS_LAYER", settings);
    ReadSetting(call.parameters, "cmd_remove_anchors", "REMOVE_ANCHORS", settings);
    if (!call.standard.empty())
        settings["STANDARD"] = call.standard;
    return settings;
}

// The entries that must be there and of their type, though their values are
// not used: the OR of the readers' answers.
GSErrCode CheckComputationEntries(GSHandle parameters)
{
    Int32 windArea = 0;
    double windSpeed = 0.0;
    Int32 composites = 0;
    return ReadInteger(parameters, {"wind_area"}, windArea, 0) | ReadDouble(parameters, {"wind_area_speed"}, windSpeed, 0.0) |
        ReadInteger(parameters, {"composites"}, composites);
}

// The empty reply: one NUL, when the buffer holds a byte.
void WriteEmptyReply(GSPtr result)
{
    if (result != nullptr && GS::GetPtrSize(result) >= 1)
        result[0] = '\0';
}

GSErrCode Compute(const EticsCall& call)
{
    Int32 onSelection = 0;
    Int32 windLoad = 0;
    ReadInteger(call.parameters, {"on_selection"}, onSelection, 0);
    ReadInteger(call.parameters, {"wind_load"}, windLoad, 0);
    Json::Value input;
    ReadJson(call.parameters, {"io_data"}, input);
    if (const GSErrCode error = CheckComputationEntries(call.parameters); error != NoError)
        return error;
    // Faces and the report request are added to the caller's object; anything
    // else cannot take them.
    if (!CanTakeFaces(input))
        return APIERR_BADPARS;
    const EticsSettings settings = ReadSettings(call);
    GS::UniString report;
    const bool withReport = ReadText(call.parameters, {"report"}, report) == NoError;
    if (withReport) {
        input["setup"]["report"] = "pdf";
        input["setup"]["report_name"] = report.ToUtf8();
    }
    AddonWrapper& identity = GetOrCreateAddonWrapper(call.parameters);
    const GSErrCode result = ACAttributeHandler().CreateAnchoringWrapper(identity, input, onSelection == 1,
        call.operation == "apply_anchorage", windLoad == 0, settings);
    if (result == NoError && (call.operation == "compute_anchorage" || withReport))
        WriteEmptyReply(call.result);
    return result;
}

GSErrCode ServeEtics(EticsCall& call)
{
    ACAPI_KeepInMemory(true);
    GS::UniString operation;
    if (const GSErrCode error = ReadText(call.parameters, {"operation"}, operation); error != NoError)
        return error;
    call.operation = operation.ToUtf8();
    ReadByteText(call.parameters, {"language"}, call.language, LocalizationManager::GetLang(nullptr).full_code);
    ReadByteText(call.parameters, {"standard"}, call.standard, std::string());
    if (call.operation == "remove_anchors")
        return ACAttributeHandler().RemoveAnchorageGSMObjects(true, EticsSettings());
    if (call.operation == "interactive")
        return NoError;
    if (call.operation == "compute_anchorage" || call.operation == "apply_anchorage")
        return Compute(call);
    return kUnknownOperation;
}

} // namespace

GSErrCode HandleEticsCommand(GSHandle parameters, GSPtr result, bool)
{
    return Guarded("HandleEticsCommand", Failure::HostCodeOrGeneral, [&]() {
        EticsCall call{parameters, result, {}, {}, {}};
        return ServeEtics(call);
    });
}

} // namespace KorvexBase
