/*
 * Installs the default factory on first need and then makes one settings object per handle;
 * friendship with the base class opens its protected destructor and private factory access.
 */
#include "UserData/ProjectSettings.h"

#include <string>

#include "Diagnostics/exceptions.h"
#include "UserData/ProjectSettingsDummy.h"
#include "UserData/ProjectSettingsImpl.h"

ProjectSettings::ProjectSettings()
{
    if (ProjectSettingsImpl::RegisteredFactory() == nullptr)
        ProjectSettingsImpl::RegisterFactory(&ProjectSettingsDummy::Create);
    m_impl = ProjectSettingsImpl::RegisteredFactory()();
    if (m_impl == nullptr)
        throw KXException(std::string("Project settings factory returned no object"));
}

ProjectSettings::~ProjectSettings()
{
    delete m_impl;
}
