/*
 * Checks that the partner question has been answered, has the host save the project as IFC under a
 * random name in its temporary folder, passes that file to the add-on for decoration and then
 * opens the upload page for the resulting zip. The steps form a chain: the IFC path goes into the
 * decoration, and the zip name that comes back goes into the page's path. A failed save leaves as
 * KXException, while a page that does not open is only logged.
 */
#include "Exports/PartnerIfcExport.h"

#include "Addon/AddonBase.h"
#include "Api/ErrorCodes.h"
#include "Api/ExportTypes.h"
#include "Api/HostFunctionList.h"
#include "Config/Config.h"
#include "Config/ConfigImpl.h"
#include "Config/KXLogger.h"
#include "Config/LocalizationManager.h"
#include "Diagnostics/exceptions.h"
#include "HostUtils/TACUseDatabase.h"
#include "HostUtils/TACUseScale.h"
#include "IO/Location.h"
#include "Library/utils.h"

namespace {

constexpr double kExportScale = 100.0;
constexpr int kFloorPlanDatabase = 1;
constexpr int kTemporaryNameLength = 8;
// All 62 letters and digits.
constexpr int kAllAlphanumerics = -1;

bool IsPartnerSettingAnswered()
{
    // Either answer allows the export; an unset value or another spelling such as "ON" does not,
    // because the comparison is exact.
    const std::wstring value = Config()->GetProperty(std::string(PartnerIfcExport::kPartnerSetting));
    return value == L"on" || value == L"off";
}

IO::Location TemporaryFolder()
{
    Int32 folder = Host::TemporaryFolderID;
    IO::Location location;
    if (const GSErrCode error = ACAPI_Environment(Host::APIEnv_GetSpecFolderID, &folder, &location, nullptr); error != NoError)
        throw KXException(error, LocalizationManager::Get(LocalizedStringCode::IFC_EXPORT_NOT_POSSIBLE).c_str());
    return location;
}

} // namespace

void PartnerIfcExport::ExportAndUpload()
{
    if (!IsPartnerSettingAnswered())
        throw KXException(kNotConfigured, "Settings not configured");
    const std::wstring ifcPath = ExportIfcToTemporaryFile();
    const std::wstring zipName =
        m_addon.DecorateIfcExport(ifcPath, LocalizationManager::GetW(LocalizedStringCode::STR_MENU_EXPORT_TORVA), true);
    const std::string toolPath = UploadToolPath(zipName);
    // The page reports its own troubles; a page that never opened is only traced.
    if (const int result = m_addon.ExecuteAddonCustomCommand(toolPath); result != 0)
        KX_LOG_AS(true, "PartnerIfcExport::ExportAndUpload", "The upload page {0} did not open: {1}", toolPath, result);
}

std::wstring PartnerIfcExport::ExportIfcToTemporaryFile()
{
    IO::Location location = TemporaryFolder();
    location.AppendToLocal(IO::Name(GS::UniString::FromUtf8(
        CUtils::GetRandomASCIIString(kTemporaryNameLength, kAllAlphanumerics) + ".ifc")));
    // Declared outside the block so that it outlives the guards: they are destroyed at the closing
    // brace, before a failure is turned into an exception.
    GSErrCode error = NoError;
    {
        const TACUseScale scale(kExportScale);
        const TACUseDatabase plan(kFloorPlanDatabase);
        // Guards are destroyed in reverse order, so this scale goes while the floor plan is still
        // current, then the database, then the outer scale.
        const TACUseScale planScale(kExportScale);
        Host::FileSaveRecord save{};
        save.fileTypeID = Host::IfcFileType;
        Host::IfcSaveParameters parameters{};
        error = ACAPI_Automate(Host::APIDo_SaveID, &save, &location, &parameters);
    }
    // Tested before the general case, which would otherwise report a cancelled save as an export
    // that is not possible.
    if (error == Host::SaveCancelled)
        throw KXException(0, LocalizationManager::Get(LocalizedStringCode::STR_ABORTED_BY_USER).c_str());
    if (error != NoError)
        throw KXException(error, LocalizationManager::Get(LocalizedStringCode::IFC_EXPORT_NOT_POSSIBLE).c_str());
    return CUtils::StringUTF8ToWstring(location.ToUtf8Path());
}

std::string PartnerIfcExport::UploadToolPath(const std::wstring& zipName)
{
    // Base64 works on bytes, so the wide name becomes UTF-8 first; the bytes of "abc", for
    // example, are encoded as "YWJj".
    return "project/upload/" + CUtils::Base64Encode(CUtils::WstringToStringUTF8(zipName));
}
