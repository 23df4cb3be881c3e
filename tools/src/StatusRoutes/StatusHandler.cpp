/*
 * Fills the status answers with what the host knows: the selection, the active pens and the
 * application's details. Selection calls go to the ACUtils helpers. Pens come from the active pen
 * table, or from the base handler when that cannot be read. Add-on information and localizations
 * start with the base's work and add to it.
 */
#include "StatusRoutes/StatusHandler.h"

#include <cstring>
#include <limits>
#include <string>

#include "ACUtils.h"
#include "Addon/AddonBase.h"
#include "Api/HostFunctionList.h"
#include "Catalogue/CatalogueValues.h"
#include "Diagnostics/exceptions.h"
#include "GS/UniString.h"
#include "Library/utils.h"
#include "MenuTable.h"

namespace {

// The pen slots the web interface gets; the last slot is never sent.
constexpr int kWrittenPens = TPenTableRecord::kSlots - 1;

const wchar_t* const kSelectionRoute = L"selection";
const wchar_t* const kPensRoute = L"pens";

// A NUL-terminated (or full) byte field of the host's default code page as UTF-8.
template <std::size_t Size>
std::string HostText(const char (&field)[Size])
{
    const std::string bytes(field, ::strnlen(field, Size));
    return GS::UniString(bytes.c_str(), GS::CharCode::Default).ToUtf8();
}

} // namespace

StatusHandler::StatusHandler(AddonBase& addon) : StatusHandlerBase(&addon)
{
    addon.RegisterRequestHandler(*this, kSelectionRoute);
    addon.RegisterRequestHandler(*this, kPensRoute);
}

bool StatusHandler::DoGetSelection(Json::Value& out, bool details)
{
    return CACUtils::ExtractSelectionInfo(out, std::numeric_limits<UInt64>::max(), details) == 0;
}

void StatusHandler::DoSetSelection(const Json::Value& in)
{
    // The method returns nothing, so a failure can reach the caller only as an exception carrying
    // the helper's code.
    if (const int result = CACUtils::SetSelection(in); result != 0)
        throw KXException(result, FailedToSetSelection);
}

bool StatusHandler::DoGetPens(Json::Value& out)
{
    TPenTableRecord record;
    if (GetActivePenTable(record) != NoError)
        return StatusHandlerBase::DoGetPens(out);
    WritePensJson(record, out);
    return true;
}

bool StatusHandler::DoGetAddonInfo(Json::Value& out)
{
    StatusHandlerBase::DoGetAddonInfo(out);
    out["SERVER"] = "ArchiCAD";
    Host::ApplicationInfo info;
    // On failure the base's fields and the default "SERVER" value are already in the answer, while
    // the version, language and partner fields are absent.
    if (Host_GetApplicationInfo(&info) != NoError)
        return false;
    if (info.kind != Host::ApplicationFull)
        out["SERVER"] = "3D Engine";
    out["SERVER_VERSION"] = info.mainVersion;
    out["SERVER_RELEASE"] = info.releaseVersion;
    out["SERVER_BUILD"] = info.buildNumber;
    out["SERVER_LANGUAGE"] = HostText(info.language);
    out["SERVER_PARTNER_ID"] = HostText(info.partnerId);
    return true;
}

void StatusHandler::ReloadLocalizations()
{
    StatusHandlerBase::ReloadLocalizations();
    // Comes after the base's reload, so the menus are labelled from the new texts, not the old
    // ones.
    ToolsMenus::LocalizeMenus();
}

void WritePensJson(const TPenTableRecord& record, Json::Value& out)
{
    out = Json::Value(Json::arrayValue);
    // Slots the table has no pen for are sent too, with id 0, so the array keeps 255 entries and
    // the entry at position i stands for pen i + 1.
    for (int slot = 0; slot < kWrittenPens; ++slot) {
        const TPenSlot& pen = record.pens[slot];
        Json::Value& entry = out.append(Json::Value(Json::objectValue));
        entry["id"] = pen.id;
        entry["r"] = ColorComponentByte(pen.r);
        entry["g"] = ColorComponentByte(pen.g);
        entry["b"] = ColorComponentByte(pen.b);
        entry["width"] = pen.width;
        entry["descr"] = CUtils::WstringToStringUTF8(pen.description);
    }
}
