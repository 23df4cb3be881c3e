#pragma once
// The progress of a long operation in the host's process window. Its commands
// run on the main thread (through the add-on, its handler); each leaves the
// host's result for the window.
#include "Addon/CProgressWindowBase.h"
#include "GS/GSTypes.h"

class ACProgressWindow : public CProgressWindowBase {
public:
    // The process window's phases have this many steps.
    static constexpr Int32 PhaseSteps = 1000;

    ACProgressWindow(void* mainWindow, ProgressWindowHandler& handler);

    // False for another window; else runs the command and answers true.
    bool HandleProgressWindowCommand(CProgressWindowBase& window, Command command) override;

private:
    bool m_flag = false;
};
