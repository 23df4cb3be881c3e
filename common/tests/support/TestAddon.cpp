/*
 * Fills the add-on's slots with versions that record what ran, and on which thread, or that answer
 * what a test scripted beforehand. Calls arrive from the add-on base, often on other threads than
 * the test's, so the records and scripted answers are kept under m_mutex and the accessors return
 * copies. Slots with real behaviour in AddonBase pass the call on after recording it. Test
 * functions travel as ETest messages from SendCall to HandleCustomUserMessage, and deferred kinds
 * are drained by a call posted on the HostLoop.
 */
#include "support/TestAddon.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "Addon/NativeProgressWindow.h"
#include "Addon/StatusHandlerBase.h"
#include "Addon/UndoableOperation.h"
#include "Library/utils.h"
#include "Network/BodyBudget.h"
#include "Platform/HostLoop.h"
#include "Plugins/PluginManager.h"

namespace korvex::test {

TestAddon::TestAddon(bool marshalRequests, bool marshalProcessing)
    : AddonBase(marshalRequests, marshalProcessing, 0, KXVersion(1, 2, 3, "2026-12-12"))
{
}

TestAddon::~TestAddon()
{
    // The server goes first: its requests may still call the slots above.
    *m_alive = false;
    // Lets go of a thread still waiting in MachineIdentifier; otherwise the stops below could wait
    // for a request that cannot end.
    HoldMachineIdentifier(false);
    StopConcurrentServices();
    StopServer();
}

void TestAddon::PlantMachineIdentifier(std::string identifier)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_machineIdentifier = std::move(identifier);
}

int TestAddon::MachineIdentifierReads()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_machineIdentifierReads;
}

void TestAddon::HoldMachineIdentifier(bool held)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_machineIdentifierHeld = held;
    }
    // Notified after the lock is given back, so that a woken reader can take it at once.
    m_machineIdentifierReleased.notify_all();
}

std::string TestAddon::MachineIdentifier()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Counted before the wait, so a test can see that a read has begun while it is still held.
    ++m_machineIdentifierReads;
    // The wait gives up the mutex, so PlantMachineIdentifier still works meanwhile; the reader
    // then returns the value in place at its release.
    m_machineIdentifierReleased.wait(lock, [this]() { return !m_machineIdentifierHeld; });
    return m_machineIdentifier;
}

int TestAddon::SendCall(const std::function<int()>& call, bool pauseAfter)
{
    // A non-const copy whose address can travel as void*. HandleCustomUserMessage casts it back to
    // exactly this std::function type, so the two places must change together. The copy lives in
    // this frame, which is enough because the send waits for the answer.
    std::function<int()> copy = call;
    return SendMainThreadMessage(ETest, 0, &copy, pauseAfter);
}

std::vector<std::string> TestAddon::SlotCalls()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_slotCalls;
}

std::vector<UndoStep> TestAddon::UndoSteps()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_undoSteps;
}

int TestAddon::DrainsScheduled()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_drainsScheduled;
}

void TestAddon::ExecuteUndoableOperation(UndoableOperation* operation)
{
    {
        // Recorded before the operation runs, so a step that fails is listed too. The lock ends
        // before the call to the base, because an operation that came back to one of the accessors
        // would otherwise block on the same mutex.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_undoSteps.push_back({operation->GetName(), std::this_thread::get_id()});
    }
    AddonBase::ExecuteUndoableOperation(operation);
}

bool TestAddon::OnBeforeCefBridgeStart()
{
    Note("OnBeforeCefBridgeStart");
    return true;
}

void TestAddon::AddonFinished()
{
    Note("AddonFinished");
}

int TestAddon::CheckForPluginUpdates()
{
    Note("CheckForPluginUpdates");
    // With a plug-in manager the add-on's own update run starts.
    return GetPluginManager() ? AddonBase::CheckForPluginUpdates() : 7;
}

void TestAddon::OnProcessCompleted()
{
    // Note takes m_mutex itself, and the mutex is not recursive, so it has to come before the lock
    // below.
    Note("OnProcessCompleted");
    std::lock_guard<std::mutex> lock(m_mutex);
    m_completionThreads.push_back(std::this_thread::get_id());
}

std::vector<std::thread::id> TestAddon::CompletionThreads()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_completionThreads;
}

void TestAddon::MarkChanges(std::uint32_t flags, const ChangeBox& box, int marker)
{
    m_changeFlags = flags;
    m_changeBox = box;
    m_changeMarker = marker;
}

std::unique_ptr<PluginManager> TestAddon::CreatePluginManager()
{
    // A null manager also makes CheckForPluginUpdates answer its fixed 7 instead of starting an
    // update run.
    return m_givePluginManager ? AddonBase::CreatePluginManager() : nullptr;
}

CProgressWindowBase* TestAddon::CreateProgressWindow(void* mainWindow)
{
    // A title wins over GiveProgressWindow. ProgressWindow() then stays null, since no recording
    // window is made.
    if (m_nativeProgressTitle)
        return new NativeProgressWindow(*this, mainWindow, *m_nativeProgressTitle);
    if (!m_giveProgressWindow)
        return nullptr;
    // The member is kept for ProgressWindow(); this class does not delete the window it hands out.
    m_progressWindow = new RecordingProgressWindow(this, mainWindow);
    return m_progressWindow;
}

bool TestAddon::DoProcessFilesOfDirectory(const std::wstring& directory, std::wstring& result,
    MKXProgressListener*)
{
    Note("DoProcessFilesOfDirectory");
    // Thread and reserved body room are taken on entry, before the folder is walked.
    ProcessedDirectory processed{directory, {}, std::this_thread::get_id(), BodyBudget::Shared().GetReserved()};
    const std::filesystem::path root(CUtils::WstringToStringUTF8(directory));
    std::error_code error;
    // The error code keeps the walk from throwing: a missing folder gives an empty list, and an
    // error on the way ends the loop with the files found so far.
    for (std::filesystem::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_directory())
            processed.files.push_back(std::filesystem::relative(it->path(), root).generic_string());
    }
    // Directory order is unspecified; sorting lets tests compare against a fixed list.
    std::sort(processed.files.begin(), processed.files.end());
    // Locked after the walk, so that file access does not hold up the accessors.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_processedDirectories.push_back(std::move(processed));
    result = m_directoryText;
    return m_directoryOk;
}

void TestAddon::ScriptDirectoryResult(bool ok, std::wstring text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_directoryOk = ok;
    m_directoryText = std::move(text);
}

std::vector<ProcessedDirectory> TestAddon::ProcessedDirectories()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_processedDirectories;
}

std::vector<AddonBase::UserMessage> TestAddon::HandledMessages()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_handledMessages;
}

int TestAddon::HandleUserMessage(UserMessage kind, int value, void* data)
{
    {
        // Notes the kind before it is handled, so a message is in the list even while its handling
        // is still running.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_handledMessages.push_back(kind);
    }
    return AddonBase::HandleUserMessage(kind, value, data);
}

bool TestAddon::DoVelmoraExportRRFFile()
{
    Note("DoVelmoraExportRRFFile");
    std::lock_guard<std::mutex> lock(m_mutex);
    m_exportThreads.push_back(std::this_thread::get_id());
    return true;
}

std::vector<std::thread::id> TestAddon::ExportThreads()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_exportThreads;
}

void TestAddon::InitAdditionalHandlers(std::vector<std::unique_ptr<MHTTPRequestHandler>>&)
{
    Note("InitAdditionalHandlers");
}

ElementHandlerBase* TestAddon::InitElementHandler()
{
    Note("InitElementHandler");
    // The caller gets the handler; m_elements is a second pointer to it for Elements() and does
    // not own it.
    m_elements = new ElementHandlerDouble(m_withoutInterface);
    return m_elements;
}

void TestAddon::GiveAttributes(const Json::Value& fixture)
{
    m_givenAttributes = std::make_unique<AttributeHandlerDouble>(fixture);
    // Stays set after InitAttributeHandler gives the double away, so tests can still reach it
    // through Attributes().
    m_attributes = m_givenAttributes.get();
}

AttributeHandlerBase* TestAddon::InitAttributeHandler()
{
    // Hands ownership to the caller. Without GiveAttributes, or on a second call, the answer is
    // null.
    return m_givenAttributes.release();
}

namespace {

// A status handler whose add-on info carries the members the test add-on was
// given, as a host's carries the host's identity.
class InfoStatusHandler : public StatusHandlerBase {
public:
    InfoStatusHandler(AddonBase* owner, std::function<bool(Json::Value&)> members)
        : StatusHandlerBase(owner), m_members(std::move(members))
    {
    }
    bool DoGetAddonInfo(Json::Value& out) override
    {
        // The base fills in its members first, so given ones of the same name replace them. Its
        // own result is dropped; the function's answer alone says whether the info is complete.
        StatusHandlerBase::DoGetAddonInfo(out);
        return m_members(out);
    }

private:
    std::function<bool(Json::Value&)> m_members;
};

} // namespace

void TestAddon::GiveAddonInfo(Json::Value members, bool complete)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_addonInfo = std::move(members);
    m_addonInfoComplete = complete;
}

StatusHandlerBase* TestAddon::InitStatusHandler()
{
    if (!m_withStatusHandler)
        return nullptr;
    // The kind of handler is settled here once. Later GiveAddonInfo calls change what an
    // InfoStatusHandler answers, but do not turn the base's handler into one.
    if (!m_addonInfo)
        return AddonBase::InitStatusHandler();
    // Captures this, so the handler must not be asked for info after the add-on is gone. The lock
    // covers a GiveAddonInfo call on another thread.
    return new InfoStatusHandler(this, [this](Json::Value& out) {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const std::string& name : m_addonInfo->getMemberNames())
            out[name] = (*m_addonInfo)[name];
        return m_addonInfoComplete;
    });
}

CustomDataHandler* TestAddon::InitCustomDataHandler(const std::string& addonId)
{
    return m_withCustomDataHandler ? AddonBase::InitCustomDataHandler(addonId) : nullptr;
}

int TestAddon::HandleCustomUserMessage(UserMessage kind, int value, void* data)
{
    // The function's result becomes the message's answer. An ETest message without data goes on to
    // the base.
    if (kind == ETest && data != nullptr)
        return (*static_cast<std::function<int()>*>(data))();
    if (kind == EVelmoraExportRRFFile)
        return DoVelmoraExportRRFFile() ? 1 : 0;
    return AddonBase::HandleCustomUserMessage(kind, value, data);
}

bool TestAddon::ShouldDeferToEventLoop(UserMessage kind)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_deferred.count(kind) != 0;
}

bool TestAddon::ScheduleEventLoopDrain()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // With no kinds deferred, no drain is posted or counted, and false tells the caller so.
        if (m_deferred.empty())
            return false;
        ++m_drainsScheduled;
    }
    // The flag is captured by value as a shared pointer, so it outlives the add-on, and it is
    // tested before this is touched.
    Platform::HostLoop::PostCall([this, alive = m_alive]() {
        if (*alive)
            DrainEventLoopQueue();
    });
    return true;
}

void TestAddon::Note(const std::string& slot)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_slotCalls.push_back(slot);
}

} // namespace korvex::test
