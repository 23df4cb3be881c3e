#pragma once
// Project settings that mirror the host project: the settings document is kept
// by the add-on's storage (each add-on its own way); a load merges the host's
// custom autotexts, its place ("PLACE_" keys) and a project GUID into it and
// stores it when that changed; an object that was changed writes them back to
// the host and to the storage when it ends. Both add-ons derive their settings
// from it.
//
// A load that could not merge (no project open, or stored settings that could
// not be read, other than none being stored) leaves a partial document: such an
// object writes nothing when it ends, even when changed, and logs the dropped
// change, so that the user's autotexts and the stored settings are never
// overwritten from it.
#include "GS/GSTypes.h"
#include "UserData/ProjectSettingsImpl.h"

class ProjectSettingsMirror : public ProjectSettingsImpl {
public:
    // Loads once until invalidated.
    void EnsureLoaded();
    void SetModified() { m_modified = true; }
    // The project's location offset (x, y, z 0); zeros and false when the host fails.
    bool GetLocationOffset(Point3DKX& offset);
    void Invalidate() { m_loaded = false; }

    void LoadProperties() override { EnsureLoaded(); }
    // Changes made by the merge of a load are not the caller's: they are stored at once.
    void PropertiesChanged() override
    {
        if (!m_merging)
            SetModified();
    }
    bool GetProjectOffset(Point3DKX& offset) override { return GetLocationOffset(offset); }
    void InvalidateProperties() override { Invalidate(); }

protected:
    enum class StoredSettings { Read, Missing, Unreadable };

    // Reads the stored document into `store`; on Missing and Unreadable the store
    // is made default afterwards.
    virtual StoredSettings ReadStoredSettings(KorvexUserData& store) = 0;
    virtual void StoreSettings(const KorvexUserData& store) = 0;
    virtual bool IsProjectOpen() const = 0;

    // What the destructor of a derived class does first (the storage is its own):
    // a changed, merged object writes back to the host and stores; a changed,
    // unmerged one logs the dropped change. Lets nothing out.
    void ReleaseChanges(const char* function) noexcept;
    // Autotexts and place back into the host: the last host result.
    GSErrCode WriteBackToHost();

private:
    // Takes the host's autotexts, place and a GUID into the store; true when any
    // setting changed.
    bool MergeFromHost();
    bool MergeAutoTexts();
    bool MergePlace();
    bool MergeGuid();
    GSErrCode WriteAutoTexts();
    GSErrCode WritePlace();

    bool m_loaded = false;
    bool m_modified = false;
    bool m_merging = false;
    // Whether the last load merged from the host; only then is a change written back.
    bool m_merged = false;
};
