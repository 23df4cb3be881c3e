/*
 * Ties one long operation to the add-on's single progress slot, m_currentProgress, and passes its
 * progress on to the add-on's window. The constructor claims the slot and shows the window;
 * EndProgress hides the window and frees the slot; Complete does that and then tells the add-on.
 * The add-on's mutex guards the slot, but is not held while the window is shown or hidden.
 */
#include "Addon/ProgressOperation.h"

#include "Addon/AddonBase.h"
#include "Addon/CProgressWindowBase.h"
#include "Config/KXLogger.h"
#include "Diagnostics/exceptions.h"
#include "MTUtils/LockedSection.h"

ProgressOperation::ProgressOperation(AddonBase& addon, const std::wstring& caption, int phaseCount) : m_addon(addon)
{
    {
        // Test and claim share one lock, so two threads cannot both take the slot.
        MTUtils::LockedSection lock(m_addon.m_mutex);
        if (m_addon.m_currentProgress != nullptr)
            throw KXException(0, "Another progress operation is already pending");
        m_addon.m_currentProgress = this;
    }
    if (CProgressWindowBase* window = Window())
        window->Show(caption, phaseCount);
}

ProgressOperation::~ProgressOperation()
{
    Complete();
}

void ProgressOperation::Complete()
{
    EndProgress();
    if (m_completed)
        return;
    // Set before the call, so that the destructor does not repeat a completion that failed.
    m_completed = true;
    // The destructor comes through here, and an exception leaving it would end the program.
    try {
        m_addon.ProcessCompleted();
    } catch (const KXException& exception) {
        KX_LOG(true, "Completing the operation failed: {0}", exception.ToString(0, false));
    } catch (const std::exception& exception) {
        KX_LOG(true, "Completing the operation failed: {0}", exception.what());
    }
}

int ProgressOperation::NewProgressPhase(const std::wstring& text)
{
    CProgressWindowBase* window = Window();
    if (window == nullptr)
        return -1;
    const int result = window->NewProgressPhase(text);
    if (result != 0)
        throw KXException(result, "Failed to set new progress phase");
    return 0;
}

bool ProgressOperation::SetProgressValue(double value, double maximum, double minimum)
{
    CProgressWindowBase* window = Window();
    // Without a window nobody can cancel, so the work goes on.
    return window == nullptr || window->SetProgressValue(value, maximum, minimum);
}

double ProgressOperation::GetCurrentProgressPercentage()
{
    CProgressWindowBase* window = Window();
    return window == nullptr ? 0.0 : window->GetCurrentProgressPercentage();
}

void ProgressOperation::EndProgress()
{
    {
        MTUtils::LockedSection lock(m_addon.m_mutex);
        // Tested first, so that a second call returns quietly instead of logging that it is not
        // current.
        if (m_ended)
            return;
        if (m_addon.m_currentProgress != this) {
            KX_LOG(true, "Terminating progress operation while not current");
            return;
        }
    }
    // The slot is still taken while the window hides, so a new operation cannot show it in between
    // and have it hidden again.
    if (CProgressWindowBase* window = Window()) {
        const int result = window->Hide();
        if (result != 0)
            KX_LOG(true, "Progress close returned error: {0}", result);
    }
    MTUtils::LockedSection lock(m_addon.m_mutex);
    m_addon.m_currentProgress = nullptr;
    m_ended = true;
}

CProgressWindowBase* ProgressOperation::Window()
{
    return m_addon.m_progressWindow.get();
}
