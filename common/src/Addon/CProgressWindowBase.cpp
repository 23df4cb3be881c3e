/*
 * Holds what a progress window shows and turns changes into commands for a handler. Each call
 * stores its data under the mutex, releases it, then runs the handler, which leaves a status that
 * the call reads back. A busy flag holds back further value commands until the last one is done.
 */
#include "Addon/CProgressWindowBase.h"

CProgressWindowBase::CProgressWindowBase(void* parentWindow, ProgressWindowHandler* handler)
    : m_handler(handler != nullptr ? handler : this), m_parentWindow(parentWindow)
{
}

int CProgressWindowBase::Show(const std::wstring& caption, int phaseCount)
{
    {
        // The lock ends before Send: a handler reading Caption() on this thread would otherwise
        // lock the same mutex twice.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_caption = caption;
        m_phaseCount = phaseCount;
        m_phaseIndex = 0;
    }
    ClearBusy();
    return Send(EShow);
}

int CProgressWindowBase::Hide()
{
    return Send(EHide);
}

int CProgressWindowBase::NewProgressPhase(const std::wstring& text)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_phaseText = text;
        ++m_phaseIndex;
    }
    // Frees the flag from the previous phase, so the reset to 0 below is not held back.
    ClearBusy();
    const int result = Send(ENewPhase);
    if (result == 0)
        SetProgressValue(0.0, 100.0, 0.0);
    return Result();
}

bool CProgressWindowBase::SetProgressValue(double value, double maximum, double minimum)
{
    const double before = GetCurrentProgressPercentage();
    // Written negated so that a NaN bound is caught too.
    if (!(minimum < maximum))
        maximum = minimum + 1.0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_minimum = minimum;
        m_maximum = maximum;
        m_value = value;
    }
    const double after = GetCurrentProgressPercentage();
    // Compares whole tenths: in 0 to 200, going from 50 to 50.1 stays at 250 and sends nothing,
    // while 50.3 gives 251. The value is stored either way.
    if (m_busy.load() || static_cast<int>(after * 10) == static_cast<int>(before * 10))
        return true;
    m_busy.store(true);
    // On false the flag stays set until ClearBusy is called later.
    if (m_handler->HandleProgressWindowCommand(*this, EValueChanged))
        ClearBusy();
    return Result() == 0;
}

CProgressWindowBase::Range CProgressWindowBase::CurrentRange() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return Range{m_minimum, m_maximum, m_value};
}

double CProgressWindowBase::GetCurrentProgressPercentage()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // In 20 to 70, a value of 45 gives 25 / 50, so 50 percent.
    const double share = (m_value - m_minimum) / (m_maximum - m_minimum);
    // Also 0 for a share that is not a number (infinite or missing values).
    if (!(share >= 0.0))
        return 0.0;
    return share > 1.0 ? 100.0 : share * 100.0;
}

std::wstring CProgressWindowBase::Caption() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_caption;
}

std::wstring CProgressWindowBase::PhaseText() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_phaseText;
}

int CProgressWindowBase::PhaseCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_phaseCount;
}

int CProgressWindowBase::PhaseIndex() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_phaseIndex;
}

int CProgressWindowBase::Send(Command command)
{
    m_handler->HandleProgressWindowCommand(*this, command);
    return Result();
}
