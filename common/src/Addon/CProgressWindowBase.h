#pragma once
// The state of a progress window: caption, phase, range and value. Work on any
// thread reports through the listener operations; each visible change becomes a
// command for the window's handler, which runs the window's own
// HandleProgressWindowCommand on the main thread. Only one value change at a time
// is on its way (the busy flag): further values are dropped until the window has
// shown it, and values that move the bar by less than a tenth of a percent send
// nothing.
#include <atomic>
#include <mutex>
#include <string>

#include "Addon/MKXPhasedProgressListener.h"
#include "Addon/ProgressWindowHandler.h"
#include "Library/DLLExport.h"

class DLLExport CProgressWindowBase : public MKXPhasedProgressListener, public ProgressWindowHandler {
public:
    // Without a handler the window handles its own commands.
    CProgressWindowBase(void* parentWindow, ProgressWindowHandler* handler);
    CProgressWindowBase(const CProgressWindowBase&) = delete;
    CProgressWindowBase& operator=(const CProgressWindowBase&) = delete;

    // Each sends its command and answers the result the handler left (0 for success).
    int Show(const std::wstring& caption, int phaseCount);
    int Hide();
    int NewProgressPhase(const std::wstring& text) override;

    // A range whose minimum is not below its maximum becomes minimum to minimum + 1.
    // Answers whether the last command succeeded.
    bool SetProgressValue(double value, double maximum, double minimum) override;
    // Where the value lies in the range, 0 to 100.
    double GetCurrentProgressPercentage() override;
    double GetTotalPercentage() const { return 100.0; }

    ProgressWindowHandler& Handler() { return *m_handler; }
    void* ParentWindow() const { return m_parentWindow; }
    std::wstring Caption() const;
    std::wstring PhaseText() const;
    int PhaseCount() const;
    int PhaseIndex() const;
    // The range and the value, read together.
    struct Range {
        double minimum;
        double maximum;
        double value;
    };
    Range CurrentRange() const;
    int Result() const { return m_result.load(); }
    // The handler leaves the status of the command it ran here.
    void SetResult(int result) { m_result.store(result); }
    bool IsBusy() const { return m_busy.load(); }

protected:
    // The window has shown the value: the next change may be sent.
    void ClearBusy() { m_busy.store(false); }

private:
    int Send(Command command);

    ProgressWindowHandler* m_handler;
    void* m_parentWindow;
    // Guards the texts, the phase counters and the range, which the working
    // thread writes while the main thread shows them.
    mutable std::mutex m_mutex;
    std::wstring m_caption;
    std::wstring m_phaseText;
    int m_phaseCount = 0;
    int m_phaseIndex = 0;
    double m_minimum = 0.0;
    double m_maximum = 100.0;
    double m_value = 0.0;
    std::atomic<int> m_result{0};
    std::atomic<bool> m_busy{false};
};
