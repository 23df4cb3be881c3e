/*
 * Routes an export menu's resource id to its export. A replacement set through SetExportCommands
 * takes over completely; otherwise the partner export runs inside a try block that turns its
 * KXException into an answer for the user, and other ids go to the Thermiq export.
 */
#include "Exports/ExportCommandHandler.h"

#include "Addon.h"
#include "Addon/AddonCommand.h"
#include "Api/ExportTypes.h"
#include "Api/HostFunctionList.h"
#include "Config/KXLogger.h"
#include "Config/LocalizationManager.h"
#include "Diagnostics/exceptions.h"
#include "Exports/ExportToThermiq.h"
#include "Exports/PartnerIfcExport.h"
#include "Library/utils.h"

namespace {

// Built on first use, so it does not depend on the start-up order of static objects. An empty
// function means the real exports run.
ExportCommands& Installed()
{
    static ExportCommands exports;
    return exports;
}

void ShowFailure(const KXException& failure)
{
    const std::string text = CUtils::WstringToStringUTF8(failure.FormatMsg());
    ACAPI_WriteReport(GS::UniString::FromUtf8(text), true);
}

void AnswerPartnerFailure(Addon& addon, const KXException& failure)
{
    switch (failure.GetErrorCode()) {
    case PartnerIfcExport::kNotConfigured:
        addon.ShowAlert(LocalizationManager::GetW(LocalizedStringCode::STR_TORVA_EXPORT_NOT_CONFIGURED),
            LocalizedStringCode::STR_MENU_EXPORT_TORVA);
        addon.ExecuteAddonCommand(Korvec::ECommandSetting);
        break;
    case PartnerIfcExport::kTranslatorMissing: addon.ExecuteAddonCommand(Korvec::ECommandIfcTranslatorHelp); break;
    // Cancelling gets a localised text in place of the message the exception carried.
    case Host::SaveCancelled:
        ShowFailure(KXException(Host::SaveCancelled, LocalizationManager::Get(LocalizedStringCode::STR_ABORTED_BY_USER).c_str()));
        break;
    default: ShowFailure(failure); break;
    }
}

} // namespace

void SetExportCommands(ExportCommands exports)
{
    Installed() = std::move(exports);
}

void ExportCommandHandler(Int16 menuResId)
{
    if (Installed()) {
        Installed()(menuResId);
        return;
    }
    Addon* addon = Addon::Instance();
    if (addon == nullptr) {
        KX_LOG_AS(true, "ExportCommandHandler", "No add-on for the export of menu {0}", menuResId);
        return;
    }
    // The Thermiq export runs outside the try block below, so a KXException from it passes to the
    // caller.
    if (menuResId != kIfcExportMenu) {
        ExportToThermiq(*addon);
        return;
    }
    try {
        PartnerIfcExport(*addon).ExportAndUpload();
    } catch (const KXException& failure) {
        AnswerPartnerFailure(*addon, failure);
    }
}
