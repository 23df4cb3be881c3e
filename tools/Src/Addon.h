#pragma once
// The tools add-on's object: the framework's add-on (local web API, main-thread
// queue, request handlers) with what only the host can do filled in. Its one
// instance is made by the add-on's static initialiser and lives until the process
// ends; `Initialize` starts it and `UnloadAddon` stops its services.
#include <memory>
#include <string>
#include <vector>

#include "Addon/AddonBase.h"

class Addon : public AddonBase {
public:
    Addon();
    ~Addon() override;

    // The web API on the first free port of 24000 to 24099 of the loopback address,
    // the hidden window on the host's main window.
    void Start();

    // The instance the static initialiser made; null before and in test programs
    // that make none.
    static Addon* Instance();
    static void SetInstance(Addon* addon);

protected:
    bool OnBeforeCefBridgeStart() override;
    void OnProcessCompleted() override;
    bool DoProcessFilesOfDirectory(const std::wstring& directory, std::wstring& result,
        MKXProgressListener* listener) override;
    bool DoVelmoraExportRRFFile() override;
    void InitAdditionalHandlers(std::vector<std::unique_ptr<MHTTPRequestHandler>>& handlers) override;
    bool ShouldDeferToEventLoop(UserMessage kind) override;
    bool ScheduleEventLoopDrain() override;
    CProgressWindowBase* CreateProgressWindow(void* mainWindow) override;
};
