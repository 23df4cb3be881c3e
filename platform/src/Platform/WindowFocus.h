#pragma once
// The foreground window and the focus events of this process. The host (or a
// test) says which window comes to the front: a window of this process, or a
// window of another process, of which nothing more is known. Listeners hear of
// every change on the main thread, through the HostLoop queue, in the order of the
// changes, as out-of-context hooks of a desktop would.
#include <cstdint>
#include <functional>

#include "Platform/PlatformExport.h"
#include "Platform/WindowTable.h"

namespace Platform {

class KXPlatformExport WindowFocus {
public:
    // Stands for any window of another process.
    static constexpr WindowHandle OtherProcessWindow = ~WindowHandle{0};

    // Brings the window to the front (any thread). NoWindow means nothing is in front.
    static void SetForeground(WindowHandle window);
    static WindowHandle Foreground();
    // True for windows of this process that exist.
    static bool IsOwnWindow(WindowHandle window);

    // Called on the main thread with the new foreground window and whether it
    // belongs to this process.
    using Listener = std::function<void(WindowHandle window, bool ownProcess)>;
    // Answers an id for RemoveListener (never 0).
    static std::uint64_t AddListener(Listener listener);
    // Changes already queued are no longer delivered to it.
    static void RemoveListener(std::uint64_t id);
};

} // namespace Platform
