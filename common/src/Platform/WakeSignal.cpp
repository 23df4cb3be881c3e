#include "Platform/WakeSignal.h"

#include <cerrno>
#include <cstdint>

#include <sys/eventfd.h>
#include <unistd.h>

#include "Diagnostics/exceptions.h"

namespace Platform {

WakeSignal::WakeSignal()
    : m_descriptor(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (m_descriptor < 0)
        throw KXException(errno, "Wake signal could not be made");
}

WakeSignal::~WakeSignal()
{
    close(m_descriptor);
}

void WakeSignal::Raise()
{
    // The counter only grows; a write fails only when it is full, which still
    // leaves it raised.
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(m_descriptor, &one, sizeof(one));
}

void WakeSignal::Clear()
{
    uint64_t count = 0;
    [[maybe_unused]] ssize_t read = ::read(m_descriptor, &count, sizeof(count));
}

} // namespace Platform
