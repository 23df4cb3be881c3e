#pragma once
// One long operation's progress, shown in the add-on's progress window. The
// add-on allows one operation at a time: a second one throws. Ending it hides the
// window; destroying it ends it and completes the operation
// (AddonBase::ProcessCompleted). Without a progress window the operation still
// counts as current and answers as if every change succeeded.
#include <string>

#include "Addon/MKXPhasedProgressListener.h"
#include "Library/DLLExport.h"

class AddonBase;
class CProgressWindowBase;

class DLLExport ProgressOperation : public MKXPhasedProgressListener {
public:
    // Throws KXException "Another progress operation is already pending" when the
    // add-on has a current operation; shows the window otherwise.
    ProgressOperation(AddonBase& addon, const std::wstring& caption, int phaseCount);
    ~ProgressOperation() override;
    ProgressOperation(const ProgressOperation&) = delete;
    ProgressOperation& operator=(const ProgressOperation&) = delete;

    // -1 without a window; throws KXException with the window's code and "Failed
    // to set new progress phase" when the window refuses the phase.
    int NewProgressPhase(const std::wstring& text) override;
    bool SetProgressValue(double value, double maximum, double minimum) override;
    double GetCurrentProgressPercentage() override;

    // Hides the window and stops being current; harmless twice. An operation that
    // is not current only logs the fault.
    void EndProgress();
    // Ends the progress and completes the operation now; the destructor then
    // completes it no second time. A failure to complete is logged.
    void Complete();

private:
    CProgressWindowBase* Window();

    AddonBase& m_addon;
    bool m_ended = false;
    bool m_completed = false;
};
