/*
 * Keeps one foreground handle and one listener list for the process. SetForeground stores the
 * handle at once on the calling thread, then queues a call that tells the listeners, so Foreground
 * may already answer a newer window than the one a listener is hearing about.
 */
#include "Platform/WindowFocus.h"

#include <atomic>

#include "Platform/HostLoop.h"
#include "Platform/ListenerList.h"

namespace Platform {

namespace {

struct Focus {
    ListenerList<WindowFocus::Listener> listeners;
    std::atomic<WindowHandle> foreground{NoWindow};
};

Focus& FocusState()
{
    // Never deleted, so calls from static destructors still find it.
    static auto* focus = new Focus();
    return *focus;
}

} // namespace

void WindowFocus::SetForeground(WindowHandle window)
{
    FocusState().foreground.store(window);
    HostLoop::PostCall([window]() {
        // Looked up on delivery, so a window destroyed since the change counts as not own.
        const bool ownProcess = IsOwnWindow(window);
        for (const Listener& listener : FocusState().listeners.Snapshot())
            listener(window, ownProcess);
    });
}

WindowHandle WindowFocus::Foreground()
{
    return FocusState().foreground.load();
}

bool WindowFocus::IsOwnWindow(WindowHandle window)
{
    return window != OtherProcessWindow && WindowTable::Find(window).has_value();
}

std::uint64_t WindowFocus::AddListener(Listener listener)
{
    return FocusState().listeners.Add(std::move(listener));
}

void WindowFocus::RemoveListener(std::uint64_t id)
{
    FocusState().listeners.Remove(id);
}

} // namespace Platform
