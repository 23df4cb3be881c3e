/*
 * Stores groups and types in two vectors and hands out their indexes as ids, which stay valid
 * because entries are only appended. Lookups check the range and answer null, -1, false or an
 * empty name for an unknown id.
 */
#include "FTM/FileTypeManager.h"

namespace FTM {

FileTypeManager::FileTypeManager(const std::string& name) : m_name(name) {}

GroupID FileTypeManager::AddGroup(const std::string& name)
{
    m_groups.push_back(name);
    return static_cast<GroupID>(m_groups.size() - 1);
}

TypeID FileTypeManager::AddType(const FileType& type, GroupID group)
{
    if (group < 0 || group >= static_cast<GroupID>(m_groups.size()))
        return -1;
    m_types.emplace_back(group, type);
    return static_cast<TypeID>(m_types.size() - 1);
}

const FileType* FileTypeManager::GetType(TypeID id) const
{
    // Points into the vector, so a later AddType may invalidate it.
    return id >= 0 && id < static_cast<TypeID>(m_types.size()) ? &m_types[id].second : nullptr;
}

const std::string& FileTypeManager::GroupName(GroupID group) const
{
    // Static because a reference to it is returned.
    static const std::string none;
    return group >= 0 && group < static_cast<GroupID>(m_groups.size()) ? m_groups[group] : none;
}

GroupID FileTypeManager::GroupOf(TypeID id) const
{
    return GetType(id) != nullptr ? m_types[id].first : -1;
}

bool FileTypeManager::IsOfType(TypeID id, const IO::Location& file) const
{
    const FileType* type = GetType(id);
    // Calling an empty std::function would throw, so it is tested first.
    return type != nullptr && type->check && type->check(file);
}

} // namespace FTM
