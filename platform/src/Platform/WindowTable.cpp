/*
 * Keeps the windows of the process in one map from handle to window data and procedure, guarded by
 * one mutex. Both Create methods go through Add, which gives out the handle; the other methods
 * find the entry by that handle or by its title. Results leave as copies, so callers hold no
 * reference into the map, and no procedure is called while the mutex is held.
 */
#include "Platform/WindowTable.h"

#include <map>
#include <mutex>

namespace Platform {

namespace {

struct WindowEntry {
    WindowInfo info;
    WindowProcedure procedure;
};

struct Windows {
    std::mutex mutex;
    std::map<WindowHandle, WindowEntry> entries;
    // Handles are never reused, so a message queued for a destroyed window cannot
    // reach a newer one.
    WindowHandle lastHandle = NoWindow;
};

Windows& WindowsState()
{
    // Never destroyed: windows may be destroyed from static destructors.
    static auto* windows = new Windows();
    return *windows;
}

// Handles count up from 1, since lastHandle starts at NoWindow (0) and is raised before use: the
// first window gets 1, the second 2. The handle in the given info is overwritten.
WindowHandle Add(WindowInfo info, WindowProcedure procedure)
{
    Windows& windows = WindowsState();
    std::lock_guard<std::mutex> lock(windows.mutex);
    info.handle = ++windows.lastHandle;
    windows.entries.emplace(info.handle, WindowEntry{info, std::move(procedure)});
    return info.handle;
}

} // namespace

WindowHandle WindowTable::CreateMessageWindow(const std::string& className, const std::string& title,
    WindowProcedure procedure)
{
    return Add(WindowInfo{NoWindow, className, title, true}, std::move(procedure));
}

WindowHandle WindowTable::CreateTopLevelWindow(const std::string& className, const std::string& title)
{
    return Add(WindowInfo{NoWindow, className, title, false}, nullptr);
}

bool WindowTable::Destroy(WindowHandle window)
{
    Windows& windows = WindowsState();
    WindowProcedure procedure; // released outside the lock: it may own anything
    // Declared after procedure, so the lock is released first: locals are destroyed in reverse
    // order.
    std::lock_guard<std::mutex> lock(windows.mutex);
    auto found = windows.entries.find(window);
    if (found == windows.entries.end())
        return false;
    procedure = std::move(found->second.procedure);
    windows.entries.erase(found);
    return true;
}

std::optional<WindowInfo> WindowTable::Find(WindowHandle window)
{
    Windows& windows = WindowsState();
    std::lock_guard<std::mutex> lock(windows.mutex);
    auto found = windows.entries.find(window);
    if (found == windows.entries.end())
        return std::nullopt;
    return found->second.info;
}

bool WindowTable::SetTitle(WindowHandle window, const std::string& title)
{
    Windows& windows = WindowsState();
    std::lock_guard<std::mutex> lock(windows.mutex);
    auto found = windows.entries.find(window);
    if (found == windows.entries.end())
        return false;
    found->second.info.title = title;
    return true;
}

WindowHandle WindowTable::FindTopLevelByCaption(const std::string& part)
{
    Windows& windows = WindowsState();
    std::lock_guard<std::mutex> lock(windows.mutex);
    // The map is ordered by handle, so the oldest matching window wins. An empty part matches any
    // title.
    for (const auto& [handle, entry] : windows.entries)
        if (!entry.info.messageOnly && entry.info.title.find(part) != std::string::npos)
            return handle;
    return NoWindow;
}

// Answers a copy, so the caller can run it without the lock and the procedure may itself use
// WindowTable, even to destroy its own window.
WindowProcedure WindowTable::ProcedureOf(WindowHandle window)
{
    Windows& windows = WindowsState();
    std::lock_guard<std::mutex> lock(windows.mutex);
    auto found = windows.entries.find(window);
    if (found == windows.entries.end())
        return nullptr;
    return found->second.procedure;
}

} // namespace Platform
