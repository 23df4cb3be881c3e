/*
 * Turns the commands of the progress window into calls on the host's process window: opening it,
 * starting a phase, moving the value and closing it. Each host result is stored with SetResult.
 */
#include "ACProgressWindow.h"

#include "Api/HostFunctionList.h"
#include "Api/InterfaceTypes.h"

ACProgressWindow::ACProgressWindow(void* mainWindow, ProgressWindowHandler& handler)
    : CProgressWindowBase(mainWindow, &handler)
{
}

bool ACProgressWindow::HandleProgressWindowCommand(CProgressWindowBase& window, Command command)
{
    if (&window != this)
        return false;
    switch (command) {
    case EShow: {
        const GS::UniString caption = GS::UniString::FromWide(Caption());
        // A local copy, because the host takes the address of a variable.
        Int32 phases = PhaseCount();
        SetResult(ACAPI_Environment(Host::APIIo_InitProcessWindowID, const_cast<GS::UniString*>(&caption), &phases, nullptr));
        m_flag = false;
        break;
    }
    case ENewPhase: {
        const GS::UniString text = GS::UniString::FromWide(PhaseText());
        Int32 maximum = PhaseSteps;
        SetResult(ACAPI_Environment(Host::APIIo_SetNextProcessPhaseID, const_cast<GS::UniString*>(&text), &maximum, nullptr));
        break;
    }
    case EValueChanged: {
        // Scales percent to the 1000 steps of a phase: 42.5 becomes 425, and any further fraction
        // is dropped.
        Int32 value = static_cast<Int32>(GetCurrentProgressPercentage() * 10);
        SetResult(ACAPI_Environment(Host::APIIo_SetProcessValueID, &value, nullptr, nullptr));
        ClearBusy();
        break;
    }
    case EHide:
        SetResult(ACAPI_Environment(Host::APIIo_CloseProcessWindowID, nullptr, nullptr, nullptr));
        break;
    }
    // True means that the command was for this window, not that the host accepted it.
    return true;
}
