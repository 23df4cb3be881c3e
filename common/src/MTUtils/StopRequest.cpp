#include "MTUtils/StopRequest.h"

#include "Diagnostics/exceptions.h"
#include "Platform/HostLoop.h"
#include "Platform/ProcessStop.h"
#include "Platform/WakeSignal.h"

namespace MTUtils {

namespace {

thread_local StopRequest* t_current = nullptr;

// Destroyed with this copy of the library: it holds nothing of its own (the
// process's stop is in the platform layer), and nothing of this copy runs after.
StopRequest& MainThreadRequest()
{
    static StopRequest request(StopRequest::ProcessWide{});
    return request;
}

} // namespace

StopRequest::StopRequest() = default;

StopRequest::StopRequest(ProcessWide) : m_processWide(true) {}

StopRequest::~StopRequest() = default;

bool StopRequest::IsRaised() const
{
    return m_processWide ? Platform::ProcessStop::HasBegun() : m_raised.load();
}

void StopRequest::Raise()
{
    if (m_processWide) {
        Platform::ProcessStop::Begin();
        return;
    }
    m_raised.store(true);
    // A signal made after this reads the flag under the same lock.
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_signal)
        m_signal->Raise();
}

int StopRequest::Descriptor()
{
    if (m_processWide)
        return Platform::ProcessStop::Descriptor();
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
    if (t_current == nullptr && Platform::HostLoop::IsMainThread())
        return &MainThreadRequest();
    return t_current;
}

bool StopRequest::IsRaisedForCurrentThread()
{
    const StopRequest* request = OfCurrentThread();
    return request != nullptr && request->IsRaised();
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
