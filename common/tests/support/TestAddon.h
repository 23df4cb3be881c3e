#pragma once
// An add-on object for tests: records the calls of the slots an add-on must fill
// and the undo steps it runs (name and thread), serves its element routes from an
// ElementHandlerDouble, and runs test messages (ETest) as functions on the main
// thread. The queue operations are public here.
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Addon/AddonBase.h"
#include "support/ElementHandlerDouble.h"

namespace korvex::test {

struct UndoStep {
    std::wstring name;
    std::thread::id thread;
};

class TestAddon : public AddonBase {
public:
    // Requests marshalled unless told otherwise; version 1.2.3.
    explicit TestAddon(bool marshalRequests = true);
    ~TestAddon() override;

    using AddonBase::PostUserMessage;
    using AddonBase::SendMainThreadMessage;

    // Kinds whose element interface is null; call before InitServer.
    void LeaveOutElementKinds(std::set<TElementType> kinds) { m_withoutInterface = std::move(kinds); }
    ElementHandlerDouble* Elements() { return m_elements; }

    // Queues a function as an ETest message and waits for its answer.
    int SendCall(const std::function<int()>& call, bool pauseAfter = false);
    // Defers the kinds to the event-loop drain, which is scheduled on the HostLoop.
    void DeferToEventLoop(std::set<UserMessage> kinds) { m_deferred = std::move(kinds); }

    // The machine identifier the UID hash is made of.
    void PlantMachineIdentifier(std::string identifier);
    int MachineIdentifierReads();

    std::vector<std::string> SlotCalls();
    std::vector<UndoStep> UndoSteps();
    int DrainsScheduled();

    void ExecuteUndoableOperation(UndoableOperation* operation) override;

protected:
    bool OnBeforeCefBridgeStart() override;
    void OnProcessCompleted() override;
    bool DoProcessFilesOfDirectory(const std::wstring& directory, std::wstring& result,
        MKXProgressListener* listener) override;
    bool DoVelmoraExportRRFFile() override;
    void InitAdditionalHandlers(std::vector<std::unique_ptr<MHTTPRequestHandler>>& handlers) override;
    ElementHandlerBase* InitElementHandler() override;
    int HandleCustomUserMessage(UserMessage kind, int value, void* data) override;
    bool ShouldDeferToEventLoop(UserMessage kind) override;
    bool ScheduleEventLoopDrain() override;
    std::string MachineIdentifier() override;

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
    // Cleared by the destructor: drains still queued on the HostLoop then do nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    ElementHandlerDouble* m_elements = nullptr;
};

} // namespace korvex::test
