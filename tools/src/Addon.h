#pragma once
// The tools add-on's object: the framework's add-on (local web API, main-thread
// queue, request handlers) with what only the host can do filled in: undo steps,
// the main-thread work of the drawing import, the completion of downloads, the
// progress of long operations on the host's process window. Its one instance is
// made by the add-on's static initialiser and lives until the process ends;
// `Initialize` starts it and `UnloadAddon` stops its services.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Addon/AddonBase.h"
#include "DrawingImport/MFileProcessor.h"

class FavoritesHandler;
class TempHandler;

class Addon : public AddonBase {
public:
    Addon();
    ~Addon() override;

    // The web API on the first free port of 24000 to 24099 of the loopback address,
    // the hidden window on the host's main window, the temporary-files route and
    // the file processor.
    void Start();
    // Ends the queued main-thread work, the periodic checks and the web API, and
    // frees the drawings that still wait for their placement: nothing is placed
    // from now on. The host's unloading calls it; so does the destructor.
    void StopServices();

    // The instance the static initialiser made; null before and in test programs
    // that make none.
    static Addon* Instance();
    static void SetInstance(Addon* addon);

    // The name of a message kind in error texts; "UnknownCommand" for others.
    static std::string UserMessageName(int kind);

    // The add-on's own message kind, well apart from the framework's: run an
    // add-on command (its code the message's value) on the main thread.
    static constexpr int EExecuteAddonCommand = 1001;
    // Run a call (a `MainThreadCall` the message's data) on the main thread.
    static constexpr int ERunCall = 1002;
    // Queues the command for the main thread, where it runs as ExecuteAddonCommand;
    // nothing once the services stopped. Any thread.
    void PostAddonCommand(Korvec::AddonCommand code);
    // Runs the call on the host's main thread: at once there; from another thread
    // it waits for the main thread. The call's exception reaches the caller.
    // False when the services stopped before it ran.
    bool RunInMainThread(const std::function<void()>& call);

    // Runs the operation as one host undo step, on the main thread (from another
    // thread it is queued there). Its exception reaches the caller after the
    // host's call returned; a failure of the host throws KXException with the
    // host's code and its text.
    void ExecuteUndoableOperation(UndoableOperation* operation) override;

    // Alerts show in the add-on's own dialog, which lives on the host's main
    // thread: another thread (the download route's worker) waits
    // there for the user's OK; nothing is shown once the services stopped.
    using AddonBase::ShowAlert;
    void ShowAlert(const std::wstring& text, const std::wstring& title) override;
    // Asks in the add-on's login dialog until a user name is given; false when cancelled.
    bool DoGetCredentialsForRealm(const std::wstring& prompt, TLastError lastError, std::wstring& userName,
        std::wstring& password) override;

    // The drawing import's main-thread steps. The import runs on the main thread,
    // where they run at once; from another thread they wait for the main thread.
    // Placing does not wait: the add-on owns the document from the call on, and
    // the main thread places and frees it after the package (once the services
    // stopped it is freed unplaced). The others answer whether the step succeeded.
    void PlaceDocumentLater(CACDocument* document);
    bool CreateParsedDocumentsInMainThread(void* first, void* second, void* third);
    bool CreateMeshInMainThread(void* first, void* second, void* third, bool flag);
    bool CreateAttributesInMainThread(void* first, void* second, void* third);
    bool CreateWorksheetInMainThread(void* first, void* second, bool flag);

protected:
    bool OnBeforeCefBridgeStart() override;
    void OnProcessCompleted() override;
    bool DoProcessFilesOfDirectory(const std::wstring& directory, std::wstring& result,
        MKXProgressListener* listener) override;
    bool DoVelmoraExportRRFFile() override;
    void InitAdditionalHandlers(std::vector<std::unique_ptr<MHTTPRequestHandler>>& handlers) override;
    // The element handler, and the favourites route that writes through it.
    ElementHandlerBase* InitElementHandler() override;
    AttributeHandlerBase* InitAttributeHandler() override;
    StatusHandlerBase* InitStatusHandler() override;
    CustomDataHandler* InitCustomDataHandler(const std::string& addonId) override;
    int HandleCustomUserMessage(UserMessage kind, int value, void* data) override;
    bool ShouldDeferToEventLoop(UserMessage kind) override;
    bool ScheduleEventLoopDrain() override;
    CProgressWindowBase* CreateProgressWindow(void* mainWindow) override;

    MFileProcessor* GetFileProcessor() { return m_fileProcessor.get(); }
    void SetFileProcessor(std::unique_ptr<MFileProcessor> processor) { m_fileProcessor = std::move(processor); }

private:
    // Runs the operation inside the host's undo scope, here and now.
    void RunUndoStep(UndoableOperation& operation);
    int PlaceDocumentNow(CACDocument* document);
    // The queued document, now the caller's; null when the stop freed it.
    std::unique_ptr<CACDocument> TakeQueuedPlacement(CACDocument* document);
    void DropQueuedPlacements();
    int RunCreationStep(UserMessage kind, const CreationCall& call);
    bool RunCreationMessage(UserMessage kind, CreationCall call);
    void AddChanges(std::uint32_t flags, const TACBoundingBox& made);
    int ReportFailedMessage(UserMessage kind, int result);
    void RefreshLibraryFolders(bool textures, bool objects);
    void WarnNothingToExport();

    std::unique_ptr<MFileProcessor> m_fileProcessor;
    std::unique_ptr<FavoritesHandler> m_favoritesHandler;
    std::unique_ptr<TempHandler> m_tempHandler;
    // The documents posted for placement and not yet taken by the main thread;
    // closed once the services stopped.
    std::mutex m_placementsMutex;
    std::vector<std::unique_ptr<CACDocument>> m_queuedPlacements;
    bool m_placementsClosed = false;
};
