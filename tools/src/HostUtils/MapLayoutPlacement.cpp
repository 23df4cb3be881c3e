// Where the floor plan shows the map layout's worksheet: the plan's trace
// reference of it, relative to the project's location offset as seen from the
// worksheet. The worksheet is named by the base add-on's module data
// "worksheet" (<worksheet><name>...</name></worksheet>), else "KX Map layout".
#include <cmath>
#include <string>

#include <tinyxml.h>

#include "ACUtils.h"
#include "Api/EnvironmentTypes.h"
#include "Api/HostFunctionList.h"
#include "BaseClient/BaseAddonClient.h"
#include "Formats/KXXMLUtils.h"
#include "HostUtils/TACUseDatabase.h"
#include "UserData/ProjectSettings.h"
#include "UserData/ProjectSettingsImpl.h"

namespace {

constexpr wchar_t kDefaultWorksheet[] = L"KX Map layout";

GS::UniString MapWorksheetName()
{
    std::wstring name = kDefaultWorksheet;
    std::string text;
    // A read that works answers the text's length.
    if (BaseAddonClient::GetModuleDataText(text, "worksheet") < 0)
        return GS::UniString::FromWide(name);
    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (const TiXmlElement* worksheet = KXXMLUtils::FindChildElementByName(&document, "worksheet", 0))
        if (const TiXmlElement* child = KXXMLUtils::FindChildElementByName(worksheet, "name", 0))
            name = KXXMLUtils::GetElementValue(child, name);
    return GS::UniString::FromWide(name);
}

int FindMapWorksheet(Host::DatabaseInfo& worksheet)
{
    worksheet = Host::DatabaseInfo{};
    worksheet.type = Host::WorksheetDatabase;
    return CACUtils::FindDatabaseByName(MapWorksheetName(), worksheet);
}

// The project's location offset as the worksheet sees it.
Point3DKX OffsetSeenFrom(const Host::DatabaseInfo& worksheet)
{
    const TACUseDatabase use(worksheet);
    Point3DKX offset;
    ProjectSettings settings;
    settings().GetProjectOffset(offset);
    return offset;
}

// The current database's trace reference; call with the plan current.
GSErrCode PlanTraceReference(Host::TraceReference& reference)
{
    Host::DatabaseInfo plan{};
    if (const GSErrCode error = ACAPI_Database(FourCharCode("GDAT"), &plan, nullptr, nullptr); error != NoError)
        return error;
    reference.database = plan.databaseId;
    return ACAPI_Environment(FourCharCode("GGRE"), &reference, nullptr, nullptr);
}

// Finds the map worksheet and the offset it sees, then, with the plan current,
// reads the plan's trace reference and hands all three to `body`: its answer, or
// kDatabaseNotFound, or the host's code of the read.
template <typename Body>
int WithPlanReference(Body body)
{
    Host::DatabaseInfo worksheet;
    if (FindMapWorksheet(worksheet) != NoError)
        return CACUtils::kDatabaseNotFound;
    const Point3DKX offset = OffsetSeenFrom(worksheet);
    const TACUseDatabase plan(Host::FloorPlanDatabase);
    Host::TraceReference reference;
    if (const GSErrCode error = PlanTraceReference(reference); error != NoError)
        return error;
    return body(worksheet, offset, reference);
}

} // namespace

int CACUtils::GetMapLayoutPlacement(double& x, double& y, double& angle, double& fourth)
{
    x = y = angle = fourth = 0.0;
    return WithPlanReference([&](const Host::DatabaseInfo& worksheet, const Point3DKX& offset,
                                 const Host::TraceReference& reference) {
        if (reference.referredDatabase != worksheet.databaseId)
            return kOtherTracedDatabase;
        const double a = reference.angle;
        x = std::cos(-a) * reference.x - std::sin(-a) * reference.y - offset.x;
        y = std::sin(-a) * reference.x + std::cos(-a) * reference.y - offset.y;
        angle = a;
        fourth = reference.fourth;
        return static_cast<int>(NoError);
    });
}

int CACUtils::SetMapLayoutPlacement(double x, double y, double angle, double fourth)
{
    return WithPlanReference([&](const Host::DatabaseInfo&, const Point3DKX& offset, Host::TraceReference& reference) {
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        reference.x = c * (x + offset.x) - s * (y + offset.y);
        reference.y = s * (x + offset.x) + c * (y + offset.y);
        reference.angle = angle;
        reference.fourth = fourth;
        return static_cast<int>(ACAPI_Environment(FourCharCode("CHRE"), &reference, nullptr, nullptr));
    });
}
