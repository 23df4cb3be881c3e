#pragma once
// The windows of this process: message-only windows, which receive posted
// messages through their procedure on the main thread (HostLoop), and top-level
// windows that a host shows (its main window, palettes, dialogs), which have a
// caption and can be found by it. Windows of other processes are not known here;
// looking for them finds nothing.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/PlatformExport.h"

namespace Platform {

// Names one window of this process; 0 names none.
using WindowHandle = std::uint64_t;
constexpr WindowHandle NoWindow = 0;

struct WindowMessage {
    WindowHandle window = NoWindow;
    unsigned message = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
};

// A message window's procedure; answers true when it handled the message.
using WindowProcedure = std::function<bool(const WindowMessage&)>;

struct WindowInfo {
    WindowHandle handle = NoWindow;
    std::string className;
    std::string title;
    bool messageOnly = false;
};

class KXPlatformExport WindowTable {
public:
    // A message-only window with its class name, title and procedure. Any thread.
    static WindowHandle CreateMessageWindow(const std::string& className, const std::string& title,
        WindowProcedure procedure);
    // A top-level window of this process (no procedure: the host handles it).
    static WindowHandle CreateTopLevelWindow(const std::string& className, const std::string& title);
    // False when the window does not exist. Messages still queued for it are dropped.
    static bool Destroy(WindowHandle window);

    static std::optional<WindowInfo> Find(WindowHandle window);
    static bool SetTitle(WindowHandle window, const std::string& title);
    // The first top-level window whose caption contains the text; NoWindow when none.
    static WindowHandle FindTopLevelByCaption(const std::string& part);
    // The procedure of a message window; empty for other windows and unknown ones.
    static WindowProcedure ProcedureOf(WindowHandle window);
};

} // namespace Platform
