// Where the floor plan shows the map layout's worksheet (HostUtils/MapLayoutTrace).
// The worksheet is named by the base add-on's module data "worksheet"
// (<worksheet><name>...</name></worksheet>), else "KX Map layout".
#include <string>

#include <tinyxml.h>

#include "ACUtils.h"
#include "Api/ErrorCodes.h"
#include "BaseClient/BaseAddonClient.h"
#include "Formats/KXXMLUtils.h"
#include "HostUtils/MapLayoutTrace.h"

namespace {

constexpr wchar_t kDefaultWorksheet[] = L"KX Map layout";

GS::UniString MapWorksheetName()
{
    // The default stands unless both the worksheet element and its name child are found, so a
    // failed read or a text without them still gives a usable name.
    std::wstring name = kDefaultWorksheet;
    std::string text;
    // A read that works answers the text's length.
    if (BaseAddonClient::GetModuleDataText(text, "worksheet") < 0)
        return GS::UniString::FromWide(name);
    TiXmlDocument document;
    // The encoding is given outright, so the text is read as UTF-8 whether or not it has an XML
    // declaration.
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (const TiXmlElement* worksheet = KXXMLUtils::FindChildElementByName(&document, "worksheet", 0))
        if (const TiXmlElement* child = KXXMLUtils::FindChildElementByName(worksheet, "name", 0))
            name = KXXMLUtils::GetElementValue(child, name);
    return GS::UniString::FromWide(name);
}

int FindMapWorksheet(Host::DatabaseInfo& worksheet)
{
    // The caller's record is cleared first, so the search starts from the worksheet type and
    // nothing left over from earlier use.
    worksheet = Host::DatabaseInfo{};
    worksheet.type = Host::WorksheetDatabase;
    return CACUtils::FindDatabaseByName(MapWorksheetName(), worksheet);
}

} // namespace

int CACUtils::GetMapLayoutPlacement(double& x, double& y, double& angle, double& fourth)
{
    // Starts as zeros, and MapLayoutTrace::Read fills it only on success. The four outputs are
    // therefore assigned in every case, and are 0 whenever the result is an error.
    MapLayoutTrace::Placement placement;
    Host::DatabaseInfo worksheet;
    const int result = FindMapWorksheet(worksheet) != NoError ? kDatabaseNotFound : MapLayoutTrace::Read(worksheet, placement);
    x = placement.x;
    y = placement.y;
    angle = placement.angle;
    fourth = placement.fourth;
    return result;
}

int CACUtils::SetMapLayoutPlacement(double x, double y, double angle, double fourth)
{
    Host::DatabaseInfo worksheet;
    // Without the worksheet the floor plan's trace reference is neither read nor changed.
    if (FindMapWorksheet(worksheet) != NoError)
        return kDatabaseNotFound;
    // The braces fill Placement by position, so their order has to follow its fields.
    return MapLayoutTrace::Write(worksheet, {x, y, angle, fourth});
}
