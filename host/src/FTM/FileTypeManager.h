#pragma once
// The host's file-type registry: a named manager (one per name in the process)
// holds groups of file types; each type has a description, an extension, two
// four-character codes (the creator's and the type's), an icon and a content
// check that tells whether a file is of the type. File dialogs show types as
// their filters (DG::FileDialog).
#include <functional>
#include <string>
#include <vector>

#include "GS/GSTypes.h"
#include "GS/HostLibsExport.h"

namespace IO {
class Location;
}

namespace FTM {

using GroupID = Int32;
using TypeID = Int32;

// Whether the file's content is of the type; reads what it needs from the file.
using ContentCheck = std::function<bool(const IO::Location& file)>;

struct FileType {
    std::string description;
    std::string extension; // without the dot; "*" for any
    GSType creator = 0;
    GSType type = 0;
    Int32 icon = 0;
    ContentCheck check;
};

class KXHostLibsExport FileTypeManager {
public:
    explicit FileTypeManager(const std::string& name);

    const std::string& Name() const { return m_name; }
    GroupID AddGroup(const std::string& name);
    // The type's id; -1 for a group the manager does not have.
    TypeID AddType(const FileType& type, GroupID group);
    // The type of the id; null for an id the manager did not give.
    const FileType* GetType(TypeID id) const;
    const std::string& GroupName(GroupID group) const;
    GroupID GroupOf(TypeID id) const;
    // The type's content check on the file; false without a check or type.
    bool IsOfType(TypeID id, const IO::Location& file) const;

private:
    std::string m_name;
    std::vector<std::string> m_groups;
    std::vector<std::pair<GroupID, FileType>> m_types;
};

} // namespace FTM
