#pragma once
// The host function table as this add-on received it (SetImportedFuncAddrs), and
// the module token it carries in slot 0. Until the table has been handed over, and
// again after UnloadAddon, there is none: every slot reads as empty.
#include <cstddef>

#include "Api/EntryPoints.h"

namespace Binding {

class HostTable {
public:
    static void Receive(void* const* table);
    static void Forget();
    static bool IsPresent();
    // Null for an empty slot, a slot past the table and while there is no table.
    static void* Slot(std::size_t index);
    static Host::ModuleToken Token();
};

} // namespace Binding
