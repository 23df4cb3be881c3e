// How AddonBase runs the commands of its progress window and closes a long
// operation: both on the main thread, whichever thread the work runs on.
#include "Addon/AddonBase.h"
#include "Addon/CProgressWindowBase.h"
#include "Addon/VersionedItemsHandler.h"
#include "MTUtils/LockedSection.h"

bool AddonBase::HandleProgressWindowCommand(CProgressWindowBase& window, Command command)
{
    if (!IsCurrentThreadMain()) {
        PostUserMessage(EHandleProgressWindowCommand, command, &window);
        return false;
    }
    // The command runs alone: the queue's other messages (web requests, element
    // writes) wait for their own turn rather than run inside it.
    window.HandleProgressWindowCommand(window, command);
    return true;
}

void AddonBase::HideProgressWindow()
{
    if (m_progressWindow)
        m_progressWindow->Handler().HandleProgressWindowCommand(*m_progressWindow, EHide);
}

void AddonBase::ProcessCompleted()
{
    if (!IsCurrentThreadMain()) {
        SendMainThreadMessage(EHandleProcessCompeted, 0, nullptr, false);
        return;
    }
    OnProcessCompleted();
    // A long operation may have made or changed catalogue items.
    if (m_ownItemsListener)
        m_ownItemsListener->InvalidateCache();
    MTUtils::LockedSection lock(m_mutex);
    m_changeFlags = 0;
    m_changeBox = EmptyChangeBox;
    m_changeMarker = 0;
}

AddonBase::Changes AddonBase::CurrentChanges()
{
    MTUtils::LockedSection lock(m_mutex);
    return {m_changeFlags, m_changeBox};
}

void AddonBase::UpdateChanges(const std::function<void(std::uint32_t& flags, ChangeBox& box)>& change)
{
    MTUtils::LockedSection lock(m_mutex);
    change(m_changeFlags, m_changeBox);
}
