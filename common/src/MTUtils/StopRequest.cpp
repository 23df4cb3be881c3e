#include "MTUtils/StopRequest.h"

#include "Diagnostics/exceptions.h"
#include "Platform/WakeSignal.h"

namespace MTUtils {

namespace {

thread_local StopRequest* t_current = nullptr;

} // namespace

StopRequest::StopRequest() = default;

StopRequest::~StopRequest() = default;

void StopRequest::Raise()
{
    m_raised.store(true);
    // A signal made after this reads the flag under the same lock.
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_signal)
        m_signal->Raise();
}

int StopRequest::Descriptor()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_signal && !m_signalRefused) {
        try {
            m_signal = std::make_unique<Platform::WakeSignal>();
        } catch (const KXException&) {
            m_signalRefused = true;
            return -1;
        }
        if (m_raised.load())
            m_signal->Raise();
    }
    return m_signal ? m_signal->Descriptor() : -1;
}

StopRequest* StopRequest::OfCurrentThread()
{
    return t_current;
}

bool StopRequest::IsRaisedForCurrentThread()
{
    return t_current != nullptr && t_current->IsRaised();
}

StopRequest::Scope::Scope(StopRequest* request) : m_previous(t_current)
{
    t_current = request;
}

StopRequest::Scope::~Scope()
{
    t_current = m_previous;
}

} // namespace MTUtils
