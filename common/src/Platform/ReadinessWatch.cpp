/*
 * Each object owns one epoll set. Add stores the caller's key in the event's 64-bit data and Wait
 * copies it back out, so no table of descriptors is kept here.
 */
#include "Platform/ReadinessWatch.h"

#include <cerrno>

#include <sys/epoll.h>
#include <unistd.h>

#include "Diagnostics/exceptions.h"

namespace Platform {

ReadinessWatch::ReadinessWatch()
    : m_descriptor(epoll_create1(EPOLL_CLOEXEC))
{
    if (m_descriptor < 0)
        throw KXException(errno, "Readiness watch could not be made");
}

ReadinessWatch::~ReadinessWatch()
{
    close(m_descriptor);
}

bool ReadinessWatch::Add(int descriptor, uint64_t key)
{
    epoll_event event {};
    // Without EPOLLET, input left unread is reported again by the next wait.
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.u64 = key;
    return epoll_ctl(m_descriptor, EPOLL_CTL_ADD, descriptor, &event) == 0;
}

void ReadinessWatch::Remove(int descriptor)
{
    // A descriptor that is not watched (never added, or closed) is no failure here.
    epoll_ctl(m_descriptor, EPOLL_CTL_DEL, descriptor, nullptr);
}

int ReadinessWatch::Wait(std::vector<Ready>& ready, int timeoutMs)
{
    epoll_event events[MostPerWait];
    const int count = epoll_wait(m_descriptor, events, MostPerWait, timeoutMs < 0 ? -1 : timeoutMs);
    // Emptied before the failure check, so no result of an earlier wait survives a failed one.
    ready.clear();
    if (count < 0)
        return errno == EINTR ? 0 : -1;
    for (int i = 0; i < count; ++i) {
        // EPOLLHUP and EPOLLERR arrive unrequested; EPOLLRDHUP only because Add asks for it.
        const bool hungUp = (events[i].events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) != 0;
        ready.push_back(Ready{events[i].data.u64, hungUp});
    }
    return count;
}

} // namespace Platform
