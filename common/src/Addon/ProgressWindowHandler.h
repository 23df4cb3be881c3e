#pragma once
// Runs the commands of a progress window. A window may be changed only on the
// host's main thread, so the window hands each change to its handler, which runs
// it there.
#include "Library/DLLExport.h"

class CProgressWindowBase;

class DLLExport ProgressWindowHandler {
public:
    enum Command : int {
        EShow = 10,
        ENewPhase = 11,
        EValueChanged = 12,
        EHide = 13,
    };

    virtual ~ProgressWindowHandler() = default;
    // True when the command ran before the call returned; false when it was
    // handed on to run later.
    virtual bool HandleProgressWindowCommand(CProgressWindowBase& window, Command command) = 0;
};
