#include "Settings/MapLayout.h"

#include <cmath>
#include <string>

#include <tinyxml.h>

#include "Api/EnvironmentTypes.h"
#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Binding/Worksheets.h"
#include "Elements/Point3DKX.h"
#include "Settings/ModuleData.h"
#include "UserData/ProjectSettings.h"
#include "UserData/ProjectSettingsImpl.h"

namespace KorvexBase {

namespace {

constexpr char kDefaultWorksheet[] = "KX Map layout";

MapLayoutPlacement g_remembered;
// Whether the remembered placement was read; zeros from a failed read are never
// written over the user's placement.
bool g_rememberedRead = false;

// Makes a database current for the object's life and then the previous one again.
class CurrentDatabase {
public:
    explicit CurrentDatabase(const Host::DatabaseInfo& wanted)
    {
        m_error = ACAPI_Database(FourCharCode("GDAT"), &m_previous, nullptr, nullptr);
        if (m_error == NoError)
            m_error = ACAPI_Database(FourCharCode("CDAT"), const_cast<Host::DatabaseInfo*>(&wanted), nullptr, nullptr);
    }
    ~CurrentDatabase()
    {
        if (m_error == NoError)
            ACAPI_Database(FourCharCode("CDAT"), &m_previous, nullptr, nullptr);
    }
    CurrentDatabase(const CurrentDatabase&) = delete;
    CurrentDatabase& operator=(const CurrentDatabase&) = delete;

    GSErrCode Error() const { return m_error; }

private:
    Host::DatabaseInfo m_previous;
    GSErrCode m_error = NoError;
};

// The map worksheet's name from the "worksheet" module data's <worksheet><name>.
GS::UniString MapWorksheetName()
{
    std::string text;
    TiXmlDocument document;
    if (ReadModuleText(GS::UniString::FromUtf8("worksheet"), text) == NoError) {
        document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
        const TiXmlElement* root = document.RootElement();
        const TiXmlElement* name =
            root != nullptr && root->ValueStr() == "worksheet" ? root->FirstChildElement("name") : nullptr;
        if (name != nullptr && name->GetText() != nullptr && *name->GetText() != '\0')
            return GS::UniString::FromUtf8(name->GetText());
    }
    return GS::UniString::FromUtf8(kDefaultWorksheet);
}

GSErrCode FindMapWorksheet(Host::DatabaseInfo& worksheet)
{
    const GSErrCode error = FindWorksheetByName(MapWorksheetName(), worksheet);
    return error == APIERR_BADNAME ? kNoMapWorksheet : error;
}

// The project's offset, taken with the worksheet current (zeros when it fails).
GSErrCode OffsetSeenFrom(const Host::DatabaseInfo& worksheet, Point3DKX& offset)
{
    const CurrentDatabase current(worksheet);
    if (current.Error() != NoError)
        return current.Error();
    ProjectSettings settings;
    settings().GetProjectOffset(offset);
    return NoError;
}

// The trace reference of the current database.
GSErrCode CurrentTraceReference(Host::TraceReference& reference)
{
    Host::DatabaseInfo database;
    if (const GSErrCode error = ACAPI_Database(FourCharCode("GDAT"), &database, nullptr, nullptr); error != NoError)
        return error;
    reference.database = database.databaseId;
    return ACAPI_Environment(FourCharCode("GGRE"), &reference, nullptr, nullptr);
}

} // namespace

GSErrCode ReadMapLayoutPlacement(MapLayoutPlacement& placement)
{
    placement = MapLayoutPlacement();
    Host::DatabaseInfo worksheet;
    if (const GSErrCode error = FindMapWorksheet(worksheet); error != NoError)
        return error;
    Point3DKX offset;
    if (const GSErrCode error = OffsetSeenFrom(worksheet, offset); error != NoError)
        return error;
    Host::TraceReference reference;
    {
        Host::DatabaseInfo floorPlan;
        floorPlan.type = Host::FloorPlanDatabase;
        const CurrentDatabase current(floorPlan);
        if (current.Error() != NoError)
            return current.Error();
        if (const GSErrCode error = CurrentTraceReference(reference); error != NoError)
            return error;
    }
    if (reference.referredDatabase != worksheet.databaseId)
        return kOtherTracedDatabase;
    const double c = reference.angle;
    placement.x = reference.x * std::cos(c) + reference.y * std::sin(c) - offset.x;
    placement.y = reference.y * std::cos(c) - reference.x * std::sin(c) - offset.y;
    placement.angle = c;
    placement.fourth = reference.fourth;
    return NoError;
}

GSErrCode WriteMapLayoutPlacement(const MapLayoutPlacement& placement)
{
    Host::DatabaseInfo worksheet;
    if (const GSErrCode error = FindMapWorksheet(worksheet); error != NoError)
        return error;
    Host::TraceReference reference;
    if (const GSErrCode error = CurrentTraceReference(reference); error != NoError)
        return error;
    Point3DKX offset;
    if (const GSErrCode error = OffsetSeenFrom(worksheet, offset); error != NoError)
        return error;
    const double a = placement.angle;
    const double x = placement.x + offset.x;
    const double y = placement.y + offset.y;
    reference.angle = a;
    reference.x = x * std::cos(a) - y * std::sin(a);
    reference.y = x * std::sin(a) + y * std::cos(a);
    reference.fourth = placement.fourth;
    return ACAPI_Environment(FourCharCode("CHRE"), &reference, nullptr, nullptr);
}

GSErrCode RememberMapLayout()
{
    const GSErrCode error = ReadMapLayoutPlacement(g_remembered);
    g_rememberedRead = error == NoError;
    return error;
}

GSErrCode RestoreMapLayout()
{
    if (!g_rememberedRead)
        return NoError;
    MapLayoutPlacement current;
    if (const GSErrCode error = ReadMapLayoutPlacement(current); error != NoError)
        return error;
    return current == g_remembered ? NoError : WriteMapLayoutPlacement(g_remembered);
}

} // namespace KorvexBase
