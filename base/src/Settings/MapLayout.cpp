/*
 * Reads and writes the placement of the map worksheet and keeps one copy of it in file-level
 * state. Reads and writes first look the worksheet up by the name from the module data, so a
 * changed name takes effect at the next call. RememberMapLayout has to run before
 * RestoreMapLayout, which otherwise does nothing and reports success.
 */
#include "Settings/MapLayout.h"

#include <string>

#include <tinyxml.h>

#include "Api/ErrorCodes.h"
#include "Binding/Worksheets.h"
#include "Settings/ModuleData.h"

namespace KorvexBase {

namespace {

constexpr char kDefaultWorksheet[] = "KX Map layout";

MapLayoutPlacement g_remembered;
// Whether the remembered placement was read; zeros from a failed read are never
// written over the user's placement.
bool g_rememberedRead = false;

// The map worksheet's name from the "worksheet" module data's <worksheet><name>.
GS::UniString MapWorksheetName()
{
    std::string text;
    TiXmlDocument document;
    if (ReadModuleText(GS::UniString::FromUtf8("worksheet"), text) == NoError) {
        document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
        const TiXmlElement* root = document.RootElement();
        // A root element of another name is treated like a missing one. Text that does not parse,
        // or an empty name, likewise ends at the default name.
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
    // Only the bad-name code is turned into the module's own one; other host errors pass through
    // unchanged.
    return error == APIERR_BADNAME ? kNoMapWorksheet : error;
}

} // namespace

GSErrCode ReadMapLayoutPlacement(MapLayoutPlacement& placement)
{
    placement = MapLayoutPlacement();
    Host::DatabaseInfo worksheet;
    if (const GSErrCode error = FindMapWorksheet(worksheet); error != NoError)
        return error;
    return MapLayoutTrace::Read(worksheet, placement);
}

GSErrCode WriteMapLayoutPlacement(const MapLayoutPlacement& placement)
{
    Host::DatabaseInfo worksheet;
    if (const GSErrCode error = FindMapWorksheet(worksheet); error != NoError)
        return error;
    return MapLayoutTrace::Write(worksheet, placement);
}

GSErrCode RememberMapLayout()
{
    const GSErrCode error = ReadMapLayoutPlacement(g_remembered);
    // The flag is set anew by each call, so a failed read after a good one also switches restoring
    // off.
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
