#pragma once
// The base add-on's project settings: the settings document lives in the
// project's module data "PROJECT_SETTINGS"; a load merges the host's custom
// autotexts, its place ("PLACE_" keys) and a project GUID into it; an object that
// was changed writes them back to the host and the module data when it ends.
//
// A load that could not merge (no project open yet, or a read error other than a
// missing block) leaves a partial document: such an object writes nothing when it
// ends, even when changed, and logs the dropped change, so that the user's
// autotexts and the stored settings are never overwritten from it.
#include "UserData/ProjectSettingsImpl.h"

namespace KorvexBase {

class ProjectSettingsAC : public ProjectSettingsImpl {
public:
    ProjectSettingsAC() = default;
    ~ProjectSettingsAC() override;

    // Loads once until invalidated.
    void LoadFromProject();
    void SetModified() { m_modified = true; }
    // The project's location offset (x, y, z 0); zeros and false when the host fails.
    bool GetProjectOffset(Point3DKX& offset) override;
    void Invalidate() { m_loaded = false; }

    void LoadProperties() override { LoadFromProject(); }
    // Changes made by the merge of a load are not the caller's: they are stored at once.
    void PropertiesChanged() override
    {
        if (!m_merging)
            SetModified();
    }
    void InvalidateProperties() override { Invalidate(); }

private:
    // Takes the host's autotexts, place and a GUID into the store; true when any
    // setting changed.
    bool MergeFromHost();
    bool MergeAutoTexts();
    bool MergePlace();
    bool MergeGuid();
    void WriteBack();
    void WriteAutoTexts();
    void WritePlace();

    bool m_loaded = false;
    bool m_modified = false;
    bool m_merging = false;
    // Whether the last load merged from the host; only then is a change written back.
    bool m_merged = false;
};

// The factory the common library calls for every settings handle.
ProjectSettingsImpl* CreateProjectSettings();

} // namespace KorvexBase
