#pragma once
// The tools add-on's project settings: the settings document lives in the base
// add-on's module data "PROJECT_SETTINGS", read and stored through the base
// add-on's commands (absent, failing or keeping a newer version of the data, it
// makes the settings unreadable); the project counts as open once the add-on's
// project events have opened it.
#include "Settings/ProjectSettingsMirror.h"

class ProjectSettingsAC : public ProjectSettingsMirror {
public:
    ProjectSettingsAC() = default;
    ~ProjectSettingsAC() override;

protected:
    StoredSettings ReadStoredSettings(KorvexUserData& store) override;
    void StoreSettings(const KorvexUserData& store) override;
    bool IsProjectOpen() const override;
};

// The factory Initialize registers; the common library calls it for every
// settings handle.
ProjectSettingsImpl* CreateProjectSettingsAC();
