/*
 * Keeps settings in memory alone: loading and noting a change only set flags, and no host is read
 * or written.
 */
#include "UserData/ProjectSettingsDummy.h"

#include <new>

ProjectSettingsImpl* ProjectSettingsDummy::Create()
{
    // A null result becomes a KXException in the ProjectSettings constructor.
    return new (std::nothrow) ProjectSettingsDummy();
}

void ProjectSettingsDummy::LoadProperties()
{
    m_loaded = true;
}

void ProjectSettingsDummy::PropertiesChanged()
{
    m_changed = true;
}

bool ProjectSettingsDummy::GetProjectOffset(Point3DKX& offset)
{
    offset = Point3DKX{};
    return true;
}

void ProjectSettingsDummy::InvalidateProperties()
{
    m_loaded = false;
}
