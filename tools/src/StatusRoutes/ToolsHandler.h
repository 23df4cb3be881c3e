#pragma once
// "interface/(tool)": brings up one of the host's own tools for the user. The only
// tool is "settings-dialog" (exact letter case), for which the host gets the
// keyboard shortcut Ctrl+T; the query key "element" must be present. The route runs
// on the host's main thread. A refusal answers 500 with the error body of the
// element routes; a request under another route part is left unanswered.
#include "Network/MHTTPRequestHandler.h"

class AddonBase;

class ToolsHandler : public MHTTPRequestHandler {
public:
    static constexpr const wchar_t* SettingsDialog = L"settings-dialog";

    // Registers the route, flagged for the main thread.
    explicit ToolsHandler(AddonBase& addon);
    ~ToolsHandler() override;
    ToolsHandler(const ToolsHandler&) = delete;
    ToolsHandler& operator=(const ToolsHandler&) = delete;

    void HandleRequest(HTTPRequest& request) override;

private:
    void HandleTool(HTTPRequest& request);

    AddonBase& m_addon;
};

// Ctrl down, T down, T up, Ctrl up, one input at a time.
void SendToolSettingsShortcut();
