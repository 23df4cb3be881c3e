/*
 * Supplies the storage side of the mirrored project settings: it maps host codes to the three read
 * states and leaves merging and writing back to the base class.
 */
#include "Settings/ProjectSettingsAC.h"

#include "Addon/EventDispatch.h"
#include "Api/ErrorCodes.h"
#include "GS/UniString.h"
#include "Settings/ModuleData.h"

namespace KorvexBase {

namespace {

const GS::UniString kSettingsData = GS::UniString::FromUtf8("PROJECT_SETTINGS");

} // namespace

ProjectSettingsAC::~ProjectSettingsAC()
{
    // This has to run here: once the base destructor is reached, a virtual call to StoreSettings
    // no longer finds this class's override.
    ReleaseChanges("ProjectSettingsAC::~ProjectSettingsAC");
}

ProjectSettingsMirror::StoredSettings ProjectSettingsAC::ReadStoredSettings(KorvexUserData& store)
{
    const GSErrCode read = ReadModuleData(kSettingsData, store);
    if (read == NoError)
        return StoredSettings::Read;
    // Only an absent block still allows a merge; other errors block it.
    return read == APIERR_NOMODULEDATA ? StoredSettings::Missing : StoredSettings::Unreadable;
}

void ProjectSettingsAC::StoreSettings(const KorvexUserData& store)
{
    WriteModuleData(kSettingsData, store);
}

bool ProjectSettingsAC::IsProjectOpen() const
{
    return Dispatch().projectOpen;
}

ProjectSettingsImpl* CreateProjectSettings()
{
    return new ProjectSettingsAC();
}

} // namespace KorvexBase
