#pragma once
// The project settings of a plain-function host: loaded once through the host's
// load function (a JSON object of texts, completed by id), written back once at
// the object's end through its save function when something changed.
//
// A load that failed (a code other than 0, no completion, or text that is not a
// JSON object) counts as loaded but makes the object save nothing: a partial set
// would replace the host's settings. Invalidating, or a good load, clears that.
#include "UserData/ProjectSettingsImpl.h"
#include "Flat/KorvexFlat.h"

class ProjectSettingsCS final : public ProjectSettingsImpl {
public:
    // Stores the functions process-wide and registers the factory.
    static void Install(KXSettingsLoad load, KXSettingsSave save, KXSettingsOffset offset);
    static ProjectSettingsImpl* Create();

    void LoadProperties() override;
    void PropertiesChanged() override;
    bool GetProjectOffset(Point3DKX& offset) override;
    void InvalidateProperties() override;

private:
    ProjectSettingsCS() = default;
    ~ProjectSettingsCS() override;

    // Loads through the host; false when the load failed.
    bool LoadFromHost(KXSettingsLoad load);
    void SaveToHost(KXSettingsSave save);

    bool m_loaded = false;
    bool m_modified = false;
    bool m_loadFailed = false;
};
