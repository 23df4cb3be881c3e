// The worksheet a package's drawings go on: found by name or made, shown as the
// current window, described in the project's module data, and on a new one the
// trace of the floor plan set up from the package's trace settings.
#include <tinyxml.h>

#include "Addon.h"
#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Api/ProjectTypes.h"
#include "Api/WorksheetTypes.h"
#include "BaseClient/BaseAddonClient.h"
#include "Binding/Worksheets.h"
#include "Config/KXLogger.h"
#include "DrawingImport/FileProcessor.h"
#include "DrawingImport/WorksheetMetadata.h"
#include "Elements/Point3DKX.h"
#include "GS/UniString.h"
#include "HostUtils/FieldText.h"
#include "HostUtils/TACUseDatabase.h"
#include "Library/utils.h"
#include "UserData/ProjectSettings.h"
#include "UserData/ProjectSettingsImpl.h"

namespace {

constexpr const char* kFunction = "FileProcessor::CreateWorksheet";

Host::TraceColour ToHost(const TraceColour& colour)
{
    return Host::TraceColour{colour.r, colour.g, colour.b, colour.a};
}

// The project's location offset; 0, 0 when it cannot be read.
Point3DKX LocationOffset()
{
    Point3DKX offset;
    ProjectSettings settings;
    if (!settings().GetProjectOffset(offset))
        offset = Point3DKX();
    return offset;
}

// The worksheet of that name (with the reference id it has), or a new one known
// by the given reference id; false when neither can be had.
bool FindOrCreate(const std::wstring& name, const std::wstring& id, Host::DatabaseInfo& worksheet, bool& created)
{
    const GS::UniString wanted = GS::UniString::FromWide(name);
    created = false;
    if (FindWorksheetByName(wanted, worksheet) == NoError)
        return true;
    worksheet = Host::DatabaseInfo{};
    worksheet.type = Host::WorksheetDatabase;
    CopyToField(wanted, worksheet.name);
    CopyToField(GS::UniString::FromWide(id), worksheet.referenceId);
    if (ACAPI_Database(FourCharCode("NDAT"), &worksheet, nullptr, nullptr) != NoError)
        return false;
    created = true;
    return true;
}

} // namespace

bool FileProcessor::CreateWorksheet(const CreationCall& call)
{
    return CreateWorksheet(*static_cast<std::wstring*>(call.first), *static_cast<std::wstring*>(call.second), call.flag);
}

bool FileProcessor::CreateWorksheet(const std::wstring& name, const std::wstring& id, bool trace)
{
    Host::DatabaseInfo plan{};
    {
        const TACUseDatabase floorPlan(Host::FloorPlanDatabase);
        if (ACAPI_Database(FourCharCode("GDAT"), &plan, nullptr, nullptr) != NoError)
            return false;
    }
    KX_LOG_AS(false, kFunction, "Worksheet {0} ({1})", name, id);
    Host::DatabaseInfo worksheet{};
    bool created = false;
    if (!FindOrCreate(name, id, worksheet, created))
        return false;
    GSErrCode last = ACAPI_Automate(FourCharCode("CHWD"), &worksheet, nullptr, nullptr);
    if (last != NoError)
        return false;
    const TiXmlElement* traceElement = trace ? WorksheetMetadata::FindTrace(Metadata()) : nullptr;
    if (traceElement == nullptr)
        return true;
    last = StoreModuleData(WorksheetMetadata::Print(*WorksheetMetadata::FindWorksheet(Metadata())), L"worksheet");
    GSErrCode failedStore = last;
    if (const TiXmlElement* projection = WorksheetMetadata::FindProjection(Metadata())) {
        last = StoreModuleData(WorksheetMetadata::Print(*projection), L"projection");
        if (failedStore == NoError)
            failedStore = last;
    }
    if (created)
        last = SetUpTraceReference(*traceElement, plan, worksheet);
    // The result follows the last step; a store that failed before it is still told.
    if (failedStore != NoError && last == NoError)
        KX_LOG_AS(true, kFunction, "Storing the worksheet's module data failed: {0}", failedStore);
    return last == NoError;
}

int FileProcessor::SetUpTraceReference(const TiXmlElement& trace, const Host::DatabaseInfo& plan,
    const Host::DatabaseInfo& worksheet)
{
    const TraceSettings settings = WorksheetMetadata::ReadTrace(trace);
    const Point3DKX location = LocationOffset();
    Host::TraceSetup setup;
    if (settings.text == L"current")
        setup.referenceDatabase = plan.databaseId;
    setup.targetDatabase = worksheet.databaseId;
    setup.targetType = worksheet.type;
    for (bool& visible : setup.visibility)
        visible = true;
    setup.show = settings.show;
    setup.activated = settings.activated;
    setup.ghostOriginalColour = settings.ghostOriginalColour;
    setup.ghostOriginalTone = settings.ghostOriginalTone;
    setup.viewOriginalColour = settings.viewOriginalColour;
    setup.viewOriginalTone = settings.viewOriginalTone;
    setup.ghostColour = ToHost(settings.ghostColour);
    setup.viewColour = ToHost(settings.viewColour);
    setup.offsetX = location.x - settings.offsetX;
    setup.offsetY = location.y - settings.offsetY;
    setup.offsetZ = 0.0;
    setup.scale = settings.scale;
    setup.floor = settings.floor;
    return ACAPI_Environment(FourCharCode("CGRE"), &setup, nullptr, nullptr);
}

int FileProcessor::StoreModuleData(const std::string& text, const std::wstring& name)
{
    return BaseAddonClient::StoreModuleDataText(text, CUtils::WstringToStringUTF8(name));
}
