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

Focus& State()
{
    static auto* focus = new Focus();
    return *focus;
}

} // namespace

void WindowFocus::SetForeground(WindowHandle window)
{
    State().foreground.store(window);
    HostLoop::PostCall([window]() {
        const bool ownProcess = IsOwnWindow(window);
        for (const Listener& listener : State().listeners.Snapshot())
            listener(window, ownProcess);
    });
}

WindowHandle WindowFocus::Foreground()
{
    return State().foreground.load();
}

bool WindowFocus::IsOwnWindow(WindowHandle window)
{
    return window != OtherProcessWindow && WindowTable::Find(window).has_value();
}

std::uint64_t WindowFocus::AddListener(Listener listener)
{
    return State().listeners.Add(std::move(listener));
}

void WindowFocus::RemoveListener(std::uint64_t id)
{
    State().listeners.Remove(id);
}

} // namespace Platform
