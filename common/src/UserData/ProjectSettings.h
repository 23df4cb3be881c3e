#pragma once
// A handle on the project settings: it obtains a new implementation object from
// the registered factory (installing the default, ProjectSettingsDummy, when none
// is registered) and deletes it when destroyed, so one handle is one unit of work
// on the settings. A handle is never left without an object.
#include "Library/DLLExport.h"

class ProjectSettingsImpl;

class DLLExport ProjectSettings {
public:
    // Throws KXException when the factory returns no object.
    ProjectSettings();
    ~ProjectSettings();
    ProjectSettings(const ProjectSettings&) = delete;
    ProjectSettings& operator=(const ProjectSettings&) = delete;

    ProjectSettingsImpl& operator()() { return *m_impl; }

private:
    ProjectSettingsImpl* m_impl;
};
