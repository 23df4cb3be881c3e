#pragma once
// The default project settings: values live only in the object and are gone with
// it, and the project's origin offset is 0, 0, 0.
#include "Library/DLLExport.h"
#include "UserData/ProjectSettingsImpl.h"

class DLLExport ProjectSettingsDummy : public ProjectSettingsImpl {
public:
    // The default factory: a new object from the allocator hook, null when the hook
    // has no memory.
    static ProjectSettingsImpl* Create();

    void LoadProperties() override;
    void PropertiesChanged() override;
    bool GetProjectOffset(Point3DKX& offset) override;
    void InvalidateProperties() override;

protected:
    ~ProjectSettingsDummy() override = default;

private:
    ProjectSettingsDummy() = default;

    bool m_loaded = false;
    bool m_changed = false;
};
