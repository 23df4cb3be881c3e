#pragma once
// An add-on's resources in the compiled form of this host: a blob built at build
// time from the add-on's resource description (ResourceWriter) and linked into the
// add-on. Layout, all numbers little-endian:
//   "KXRS", UInt32 version (1), UInt32 count,
//   count entries of {UInt32 type, Int32 id, UInt32 offset, UInt32 size},
//   then the data; offsets count from the start of the blob.
// Parsing checks every entry against the blob; a damaged blob holds no resources.
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "GS/GSTypes.h"
#include "GS/HostLibsExport.h"

namespace GS {

struct ResourceEntry {
    GSType type = 0;
    Int32 id = 0;
    std::string_view data;
};

class KXHostLibsExport ResourceModule {
public:
    ResourceModule() = default;
    // Views the blob, which must outlive the module; IsValid() tells whether it parsed.
    ResourceModule(const void* blob, std::size_t size);

    bool IsValid() const { return m_valid; }
    std::optional<std::string_view> Find(GSType type, Int32 id) const;
    const std::vector<ResourceEntry>& Entries() const { return m_entries; }

private:
    bool m_valid = false;
    std::vector<ResourceEntry> m_entries;
};

} // namespace GS
