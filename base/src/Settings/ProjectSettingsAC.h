#pragma once
// The base add-on's project settings: the settings document lives in the base
// add-on's own module data "PROJECT_SETTINGS", read and stored through the host
// (a block of a newer data version or that does not parse is unreadable); the
// project counts as open once the event dispatch has opened it.
#include "Settings/ProjectSettingsMirror.h"

namespace KorvexBase {

class ProjectSettingsAC : public ProjectSettingsMirror {
public:
    ProjectSettingsAC() = default;
    ~ProjectSettingsAC() override;

protected:
    StoredSettings ReadStoredSettings(KorvexUserData& store) override;
    void StoreSettings(const KorvexUserData& store) override;
    bool IsProjectOpen() const override;
};

// The factory the common library calls for every settings handle.
ProjectSettingsImpl* CreateProjectSettings();

} // namespace KorvexBase
