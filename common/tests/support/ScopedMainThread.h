#pragma once
// The calling thread is the host's main thread for the lifetime of the object, as
// the host makes its own at start; afterwards no thread is, unless this one
// already was. Tests that play the host hold one, so that the tests after them,
// in the same process, find no main thread they did not make.
#include "Platform/HostLoop.h"

namespace korvex::test {

class ScopedMainThread {
public:
    ScopedMainThread() : m_wasMain(Platform::HostLoop::IsMainThread()) { Platform::HostLoop::MakeCurrentThreadMain(); }
    ~ScopedMainThread()
    {
        if (!m_wasMain)
            Platform::HostLoop::ForgetMainThread();
    }
    ScopedMainThread(const ScopedMainThread&) = delete;
    ScopedMainThread& operator=(const ScopedMainThread&) = delete;

private:
    bool m_wasMain;
};

} // namespace korvex::test
