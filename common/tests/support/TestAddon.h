#pragma once
// An add-on object for tests: records the calls of the slots an add-on must fill
// and the undo steps it runs (name and thread), serves its element routes from an
// ElementHandlerDouble, and runs test messages (ETest) as functions on the main
// thread. The queue operations are public here.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <json/value.h>

#include "Addon/AddonBase.h"
#include "support/AttributeHandlerDouble.h"
#include "support/ElementHandlerDouble.h"
#include "support/RecordingProgressWindow.h"

namespace korvex::test {

// One folder handed to the add-on's directory processing: the files in it
// (paths below the folder, '/' between folders, sorted), the thread, and the
// room request bodies held meanwhile (BodyBudget::Shared).
struct ProcessedDirectory {
    std::wstring folder;
    std::vector<std::string> files;
    std::thread::id thread;
    long long bodyRoomHeld = 0;
};

struct UndoStep {
    std::wstring name;
    std::thread::id thread;
};

class TestAddon : public AddonBase {
public:
    // Requests marshalled unless told otherwise, processing not; version 1.2.3.
    explicit TestAddon(bool marshalRequests = true, bool marshalProcessing = false);
    ~TestAddon() override;

    using AddonBase::PostUserMessage;
    using AddonBase::SendMainThreadMessage;

    // Kinds whose element interface is null; call before InitServer.
    void LeaveOutElementKinds(std::set<TElementType> kinds) { m_withoutInterface = std::move(kinds); }
    ElementHandlerDouble* Elements() { return m_elements; }
    // Serves attribute routes from a double over the fixture; call before InitServer.
    void GiveAttributes(const Json::Value& fixture);
    AttributeHandlerDouble* Attributes() { return m_attributes; }
    // Makes no status handler (call before InitAddon) or no custom-data handler
    // (before InitServer): tests make their own.
    void LeaveOutStatusHandler() { m_withStatusHandler = false; }
    // The status handler's add-on info gets these members too, as a host's does,
    // and is marked partial unless `complete`. Read each time the info is
    // computed; the status handler is made with them when given before InitAddon.
    void GiveAddonInfo(Json::Value members, bool complete);
    void LeaveOutCustomDataHandler() { m_withCustomDataHandler = false; }

    // InitAddon makes a plug-in manager (none by default); call before InitAddon.
    void GivePluginManager() { m_givePluginManager = true; }

    // Queues a function as an ETest message and waits for its answer.
    int SendCall(const std::function<int()>& call, bool pauseAfter = false);
    // Defers the kinds to the event-loop drain, which is scheduled on the HostLoop.
    void DeferToEventLoop(std::set<UserMessage> kinds) { m_deferred = std::move(kinds); }

    // The machine identifier the UID hash is made of.
    void PlantMachineIdentifier(std::string identifier);
    int MachineIdentifierReads();
    // Reads of the machine identifier wait until released, as a read of a machine
    // fact that does not answer would (the destructor releases them).
    void HoldMachineIdentifier(bool held);

    // Gives the add-on a recording progress window; call before InitAddon.
    void GiveProgressWindow() { m_giveProgressWindow = true; }
    // Gives the add-on its own progress window with the title, the add-on as its
    // handler; call before InitAddon.
    void GiveNativeProgressWindow(std::wstring title) { m_nativeProgressTitle = std::move(title); }
    RecordingProgressWindow* ProgressWindow() { return m_progressWindow; }
    // The threads OnProcessCompleted ran on.
    std::vector<std::thread::id> CompletionThreads();
    // The change bookkeeping that ProcessCompleted resets.
    void MarkChanges(std::uint32_t flags, const ChangeBox& box, int marker);
    std::uint32_t ChangeFlags() const { return m_changeFlags; }
    ChangeBox ChangedBox() const { return m_changeBox; }
    int ChangeMarker() const { return m_changeMarker; }
    using AddonBase::EmptyChangeBox;

    // What directory processing answers from now on (true and no text at first).
    void ScriptDirectoryResult(bool ok, std::wstring text);
    std::vector<ProcessedDirectory> ProcessedDirectories();
    // The kinds of the main-thread messages handled so far, in order.
    std::vector<UserMessage> HandledMessages();

    std::vector<std::string> SlotCalls();
    // The threads the partner export ran on.
    std::vector<std::thread::id> ExportThreads();
    std::vector<UndoStep> UndoSteps();
    int DrainsScheduled();

    void ExecuteUndoableOperation(UndoableOperation* operation) override;

protected:
    bool OnBeforeCefBridgeStart() override;
    void AddonFinished() override;
    int CheckForPluginUpdates() override;
    void OnProcessCompleted() override;
    bool DoProcessFilesOfDirectory(const std::wstring& directory, std::wstring& result,
        MKXProgressListener* listener) override;
    bool DoVelmoraExportRRFFile() override;
    void InitAdditionalHandlers(std::vector<std::unique_ptr<MHTTPRequestHandler>>& handlers) override;
    ElementHandlerBase* InitElementHandler() override;
    AttributeHandlerBase* InitAttributeHandler() override;
    StatusHandlerBase* InitStatusHandler() override;
    CustomDataHandler* InitCustomDataHandler(const std::string& addonId) override;
    int HandleCustomUserMessage(UserMessage kind, int value, void* data) override;
    int HandleUserMessage(UserMessage kind, int value, void* data) override;
    bool ShouldDeferToEventLoop(UserMessage kind) override;
    bool ScheduleEventLoopDrain() override;
    std::string MachineIdentifier() override;
    CProgressWindowBase* CreateProgressWindow(void* mainWindow) override;
    // None unless asked for: a manager's update run would ask the plug-in service.
    std::unique_ptr<PluginManager> CreatePluginManager() override;

private:
    void Note(const std::string& slot);

    std::mutex m_mutex;
    std::vector<std::string> m_slotCalls;
    std::vector<UndoStep> m_undoSteps;
    std::set<TElementType> m_withoutInterface;
    std::set<UserMessage> m_deferred;
    int m_drainsScheduled = 0;
    std::string m_machineIdentifier = "User:testProductID:test";
    int m_machineIdentifierReads = 0;
    bool m_machineIdentifierHeld = false;
    std::condition_variable m_machineIdentifierReleased;
    // Cleared by the destructor: drains still queued on the HostLoop then do nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    ElementHandlerDouble* m_elements = nullptr;
    std::unique_ptr<AttributeHandlerDouble> m_givenAttributes;
    AttributeHandlerDouble* m_attributes = nullptr;
    bool m_withStatusHandler = true;
    std::optional<Json::Value> m_addonInfo;
    bool m_addonInfoComplete = true;
    bool m_withCustomDataHandler = true;
    bool m_giveProgressWindow = false;
    std::optional<std::wstring> m_nativeProgressTitle;
    RecordingProgressWindow* m_progressWindow = nullptr;
    std::vector<std::thread::id> m_completionThreads;
    std::vector<std::thread::id> m_exportThreads;
    bool m_directoryOk = true;
    std::wstring m_directoryText;
    std::vector<ProcessedDirectory> m_processedDirectories;
    std::vector<UserMessage> m_handledMessages;
    bool m_givePluginManager = false;
};

} // namespace korvex::test
