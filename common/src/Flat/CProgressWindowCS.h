#pragma once
// The progress window of a plain-function host: each command of the window
// reaches the host's progress function, on the main thread, with the window's
// state as a KXProgressRecord; the function's answer is the command's result.
#include "Addon/CProgressWindowBase.h"
#include "Diagnostics/KXHookedObject.h"
#include "Flat/KorvexFlat.h"

class CProgressWindowCS final : public CProgressWindowBase, public KXHookedObject {
public:
    CProgressWindowCS(ProgressWindowHandler& handler, void* parentWindow, KXProgressFunction progress);

    // Throws KXError "Invalid progress window listener" for another window.
    bool HandleProgressWindowCommand(CProgressWindowBase& window, Command command) override;

private:
    KXProgressFunction m_progress;
};
