/*
 * Sizes a dialog from its rectangle and lets the script answer a modal one.
 */
#include "DG/ModalDialog.h"

#include "DG/DialogScript.h"
#include "GS/MainThreadCheck.h"

namespace DG {

Dialog::Dialog(const Rect& rect, int, int, int, const API_Guid&) : Panel(rect.GetWidth(), rect.GetHeight()) {}

bool ModalDialog::Invoke()
{
    if (!GS::MainThreadCheck::Check("DG::ModalDialog::Invoke"))
        return false;
    // A response left from an earlier run must not count for this one.
    m_closeRequest.reset();
    return DialogScript::Answer(*this);
}

} // namespace DG
