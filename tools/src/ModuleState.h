#pragma once
// What the tools add-on keeps once per loaded add-on, beside its `Addon` object:
// the project flags that the project events keep, the DLL search directory saved
// around a command, the add-on's own module id, the command palette and the
// edition constants. All of it lives on the host's main thread.
#include <memory>
#include <string>

#include "Api/CommandTypes.h"

class CommandPalette;

namespace ToolsModule {

// The edition's name and brand, fixed at build time; empty for the plain edition.
inline constexpr const char* EditionName = "";
inline constexpr const char* EditionBrand = "";

struct State {
    bool projectOpen = false;
    // Set by the events that start a project; the first open event afterwards
    // (or right after loading) opens the project in the add-on.
    bool openPending = true;
    std::wstring savedDllSearchDirectory;
    Host::ModuleId ownModuleId;
    // From Initialize to UnloadAddon.
    std::unique_ptr<CommandPalette> palette;

    State(bool open, bool pending, std::wstring saved, Host::ModuleId id);
    ~State();
};

State& Module();

} // namespace ToolsModule
