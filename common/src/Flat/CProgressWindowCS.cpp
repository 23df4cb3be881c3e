/*
 * Packs the window's state into a record for each command, calls the host's progress function and
 * stores its answer as the result.
 */
#include "Flat/CProgressWindowCS.h"

#include "Diagnostics/exceptions.h"
#include "Flat/FlatBorder.h"

CProgressWindowCS::CProgressWindowCS(ProgressWindowHandler& handler, void* parentWindow, KXProgressFunction progress)
    : CProgressWindowBase(parentWindow, &handler), m_progress(progress)
{
}

bool CProgressWindowCS::HandleProgressWindowCommand(CProgressWindowBase& window, Command command)
{
    if (&window != this)
        throw KXError("Invalid progress window listener");
    // The texts live until the host function returns.
    const std::u16string caption = Flat::Utf16Of(Caption());
    const std::u16string phase = Flat::Utf16Of(PhaseText());
    const Range range = CurrentRange();
    const KXProgressRecord record{caption.c_str(), phase.c_str(), PhaseCount(), range.minimum, range.maximum,
        range.value};
    SetResult(Flat::CallHost(m_progress, &record, static_cast<int>(command)));
    // The busy mark is cleared only after the host has handled the new value; if the host call
    // throws, this step is not reached.
    if (command == EValueChanged)
        ClearBusy();
    return true;
}
