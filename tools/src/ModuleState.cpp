/*
 * Holds the add-on's single State, built on the first call of Module() with no project open and
 * local id 0.
 */
#include "ModuleState.h"

#include "Api/KorvexModuleIds.h"
#include "Palette/CommandPalette.h"

namespace ToolsModule {

State::State(bool open, bool pending, std::wstring saved, Host::ModuleId id)
    : projectOpen(open), openPending(pending), savedDllSearchDirectory(std::move(saved)), ownModuleId(id)
{
}

// Defined here because destroying the unique_ptr needs the complete CommandPalette type, which the
// header only declares.
State::~State() = default;

State& Module()
{
    static State state{false, true, std::wstring(), Host::ModuleId{KorvexIds::DeveloperId, 0}};
    return state;
}

} // namespace ToolsModule
