#pragma once
// Builds the compiled resource blob that ResourceModule reads (layout there), and
// the contents of the host's resource kinds: string lists ('STRS': a 32-bit byte
// count, then NUL-terminated UTF-8 strings) and module ids ('MDID': developer id,
// then local id, 32 bits each).
#include <string>
#include <vector>

#include "GS/GSTypes.h"
#include "GS/HostLibsExport.h"

namespace GS {

class KXHostLibsExport ResourceWriter {
public:
    void Add(GSType type, Int32 id, std::string data);
    // The blob with every resource added, in the order added.
    std::string Build() const;

    static std::string StringListData(const std::vector<std::string>& strings);
    static std::string ModuleIdData(UInt32 developerId, UInt32 localId);

private:
    struct Item {
        GSType type;
        Int32 id;
        std::string data;
    };
    std::vector<Item> m_items;
};

} // namespace GS
