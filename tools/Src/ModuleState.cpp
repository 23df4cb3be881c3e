/*
 * Holds the module's one State, built on the first call.
 */
#include "ModuleState.h"

#include "Api/KorvexModuleIds.h"

namespace ToolsModule {

State& Module()
{
    static State state{false, true, std::wstring(), Host::ModuleId{KorvexIds::DeveloperId, 0}};
    return state;
}

} // namespace ToolsModule
