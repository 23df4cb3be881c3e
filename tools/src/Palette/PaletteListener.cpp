/*
 * Passes each palette click to the menu commands' dispatcher inside the guarded runner, through
 * one listener created on first use.
 */
#include "Palette/PaletteListener.h"

#include "MenuCommands.h"

int PaletteListener::Command(Int32 command, Int16 menuResId)
{
    ToolsMenus::RunGuardedCommand("PaletteListener::Command",
        [this, command, menuResId]() { ToolsMenus::PaletteCommandDispatch(this, command, menuResId); });
    return 0;
}

PaletteListener& PaletteListener::Instance()
{
    static PaletteListener listener;
    return listener;
}
