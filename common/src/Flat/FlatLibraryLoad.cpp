// Compiled into the shared library only (not into the test programs that link
// the library's objects): when the library is loaded into a process whose host
// has designated no main thread, the loading thread becomes the main thread, as
// the thread that loads the library does for a plain-function host.
#include "Platform/HostLoop.h"

namespace {

__attribute__((constructor)) void DesignateLoadingThread()
{
    if (!Platform::HostLoop::HasMainThread())
        Platform::HostLoop::MakeCurrentThreadMain();
}

} // namespace
