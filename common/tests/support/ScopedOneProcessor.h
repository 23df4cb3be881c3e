#pragma once
// Pins the calling thread, and the threads it starts meanwhile, to one of the
// processors it may run on (as `taskset -c 0` pins a process) for the lifetime of
// the object, and restores its affinity afterwards. Pinned() is false when the
// affinity could not be changed.
#include <sched.h>

namespace korvex::test {

class ScopedOneProcessor {
public:
    ScopedOneProcessor()
    {
        if (sched_getaffinity(0, sizeof m_before, &m_before) != 0)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &m_before)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        m_pinned = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~ScopedOneProcessor()
    {
        if (m_pinned)
            sched_setaffinity(0, sizeof m_before, &m_before);
    }
    ScopedOneProcessor(const ScopedOneProcessor&) = delete;
    ScopedOneProcessor& operator=(const ScopedOneProcessor&) = delete;

    bool Pinned() const { return m_pinned; }

private:
    cpu_set_t m_before;
    bool m_pinned = false;
};

} // namespace korvex::test
