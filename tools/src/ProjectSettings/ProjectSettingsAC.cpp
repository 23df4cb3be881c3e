/*
 * Gives the settings mirror its storage in the base add-on's module data and turns the read's
 * outcome into one of three states.
 */
#include "ProjectSettings/ProjectSettingsAC.h"

#include "Api/ErrorCodes.h"
#include "BaseClient/BaseAddonClient.h"
#include "ModuleState.h"

namespace {

constexpr char kSettingsData[] = "PROJECT_SETTINGS";

} // namespace

ProjectSettingsAC::~ProjectSettingsAC()
{
    // Called here because, once the base destructor runs, virtual calls no longer reach this
    // class's overrides.
    ReleaseChanges("ProjectSettingsAC::~ProjectSettingsAC");
}

ProjectSettingsMirror::StoredSettings ProjectSettingsAC::ReadStoredSettings(KorvexUserData& store)
{
    bool newerVersion = false;
    const GSErrCode read = BaseAddonClient::ReadModuleDataFromBase(store, kSettingsData, &newerVersion);
    // Tested before the result code, so newer data counts as unreadable even when the read
    // answered NoError.
    if (newerVersion)
        return StoredSettings::Unreadable;
    if (read == NoError)
        return StoredSettings::Read;
    return read == APIERR_NOMODULEDATA ? StoredSettings::Missing : StoredSettings::Unreadable;
}

void ProjectSettingsAC::StoreSettings(const KorvexUserData& store)
{
    BaseAddonClient::StoreModuleDataInBase(store, kSettingsData);
}

bool ProjectSettingsAC::IsProjectOpen() const
{
    return ToolsModule::Module().projectOpen;
}

ProjectSettingsImpl* CreateProjectSettingsAC()
{
    return new ProjectSettingsAC();
}
