// The main-thread queue of AddonBase: messages from any thread, handled one per
// notification of the hidden window on the main thread.
#include <memory>

#include "Addon/AddonBase.h"
#include "Addon/AddonWaits.h"
#include "Addon/CAddOnLogic.h"
#include "Addon/CProgressWindowBase.h"
#include "Addon/UndoableOperation.h"
#include "Config/KXLogger.h"
#include "Config/LocalizationManager.h"
#include "Diagnostics/exceptions.h"
#include "Library/utils.h"
#include "MTUtils/LockedSection.h"
#include "Network/HTTPRequest.h"
#include "Network/KXSocketException.h"
#include "Platform/HostLoop.h"

// Queues the message with a result slot and blocks until the main thread answers it through
// ResultSlot::Answer. The slot is shared between queue and sender, so it outlives whichever of the
// two lets go first.
int AddonBase::SendMainThreadMessage(UserMessage kind, int value, void* data, bool pauseAfter)
{
    if (IsCurrentThreadMain()) {
        KX_LOG(true, "AddonBase::SendMainThreadMessage - message {0} sent from the main thread would wait for itself",
            static_cast<int>(kind));
        return ResultStopped;
    }
    auto slot = std::make_shared<ResultSlot>();
    if (!Enqueue(kind, value, data, slot, "AddonBase::SendMainThreadMessage"))
        return ResultStopped;
    const int limit = AddonWaits::Current().mainThreadSend;
    int result = ResultPending;
    {
        MTUtils::LockedSection lock(slot->mutex);
        // Stopping answers every message not yet taken (ResultStopped); a message
        // already taken is waited for even then: its handler uses the sender's data.
        while (slot->result == ResultPending) {
            // A limit of 0 becomes -1 and the loop ends only with an answer. With a limit of 500,
            // a wait that runs out leaves the loop if the message is still queued, but starts
            // another 500 ms if the main thread has taken it.
            if (!slot->answered.Wait(slot->mutex, limit == 0 ? -1 : limit) && limit != 0 && !slot->taken)
                break;
        }
        result = slot->result;
    }
    // Spaces out batches of messages.
    if (result != ResultPending && !m_stopping && pauseAfter)
        CUtils::SleepMs(PauseAfterMs);
    // Once stopping has begun, even a real answer is reported as ResultStopped. A wait that ran
    // out is reported the same way.
    return m_stopping || result == ResultPending ? ResultStopped : result;
}

// The result is set under the slot's mutex so that the sender cannot miss it between testing the
// result and starting to wait.
void AddonBase::ResultSlot::Answer(int answer)
{
    {
        MTUtils::LockedSection lock(mutex);
        result = answer;
    }
    answered.Notify();
}

void AddonBase::PostUserMessage(UserMessage kind, int value, void* data)
{
    Enqueue(kind, value, data, nullptr, "AddonBase::PostUserMessage");
}

// Returns false, with nothing queued, once stopping has begun; data then still belongs to the
// caller, which ExecuteUndoableOperation relies on to delete its operation. The test and the push
// share one lock, so the state cannot change between them. A null result marks a message that
// nobody waits for.
bool AddonBase::Enqueue(UserMessage kind, int value, void* data, std::shared_ptr<ResultSlot> result, const char* caller)
{
    {
        MTUtils::LockedSection lock(m_mutex);
        if (m_stopping)
            return false;
        m_queue.push_back({kind, data, value, std::move(result)});
        KX_LOG_AS(false, caller, "AddonBase::SendMainThreadMessage - Issue WM_USER, 74561 Message {0}",
            static_cast<int>(kind));
    }
    // Sent after the message is in the queue and the lock is released, one notification for each
    // message.
    Notify();
    return true;
}

void AddonBase::Notify()
{
    Platform::HostLoop::Post({m_hiddenWindow, QueueNotification, QueueNotificationParam, 0});
}

// Either handles one message now or leaves it queued for a drain from the event loop. While a
// drain is scheduled, notifications are swallowed here; their messages are not lost, because
// DrainEventLoopQueue schedules itself again as long as the queue is not empty.
bool AddonBase::OnQueueNotification()
{
    UserMessage kind{};
    bool hasMessage = false;
    {
        MTUtils::LockedSection lock(m_mutex);
        if (m_drainScheduled)
            return true;
        hasMessage = !m_queue.empty();
        if (hasMessage)
            kind = m_queue.front().kind;
    }
    // Only the kind was copied, so the message keeps its place at the front. If the drain cannot
    // be scheduled, the message is handled right here instead.
    if (hasMessage && ShouldDeferToEventLoop(kind) && ScheduleEventLoopDrain()) {
        MTUtils::LockedSection lock(m_mutex);
        m_drainScheduled = true;
        return true;
    }
    return HandleMessageQueue();
}

// Takes exactly one message, the oldest, and returns false only when the queue was empty.
bool AddonBase::HandleMessageQueue()
{
    KX_LOG(false, "HandleMessageQueue");
    KX_LOG_SCOPE("HandleMessageQueue");
    QueuedUserMessage message{};
    {
        MTUtils::LockedSection lock(m_mutex);
        if (m_queue.empty())
            return false;
        // Moved out so that the handler runs without m_mutex. Handlers need that mutex themselves:
        // ProcessCompleted locks it, and so does posting a further message.
        message = std::move(m_queue.front());
        m_queue.pop_front();
        if (message.result) {
            // Under the add-on's mutex too: a sender whose wait timed out sees
            // its message either still queued or taken.
            MTUtils::LockedSection slotLock(message.result->mutex);
            message.result->taken = true;
        }
    }
    KX_LOG(false, "HandleMessageQueue {0}", static_cast<int>(message.kind));
    // DispatchGuarded turns a handler's exception into a result, so the sender waiting on the slot
    // still gets its answer.
    const int result = DispatchGuarded(message.kind, message.value, message.data);
    if (message.result)
        message.result->Answer(result);
    return true;
}

int AddonBase::DispatchGuarded(UserMessage kind, int value, void* data)
{
    // The alert's title is read from the localisation database only when a
    // handler failed, not for every message.
    const auto title = []() { return LocalizationManager::GetW(LocalizedStringCode::STR_OPERATION_RESULT); };
    try {
        const int result = HandleUserMessage(kind, value, data);
        KX_LOG(false, "HandleUserMessage command: {0} res: {1}", static_cast<int>(kind), result);
        return result;
    } catch (const KXException& exception) {
        // A web API client that went away while its request was answered here is
        // no error for the user, nor is work that the stop cut short (an exchange
        // with another server, a download, an unpacking); any other failure is
        // one, also when it comes while the process stops.
        if ((kind == EHandleRequestInUIThread && Network::KXSocketException::CausedByPeer(exception)) ||
            CutShortByStop(exception)) {
            LogNoError("HandleMessageQueue", exception);
            return ResultHandlerThrew;
        }
        exception.Print();
        KX_LOG(true, "HandleMessageQueue KXException");
        KX_LOG(true, "HandleMessageQueue KXException {0}", exception.ToString(0, true));
        ShowAlert(L"Error in HandleMessageQueue - request " + std::to_wstring(static_cast<int>(kind)) + L" exc:" +
                exception.ToWstring(0, false),
            title());
    } catch (const std::exception& exception) {
        if (CutShortByStop(exception)) {
            LogNoError("HandleMessageQueue", exception);
            return ResultHandlerThrew;
        }
        KX_LOG(true, "HandleMessageQueue std::exception");
        KX_LOG(true, "HandleMessageQueue std::exception {0}", exception.what());
        ShowAlert(L"Error in HandleMessageQueue - exc: " + CUtils::StringUTF8ToWstring(exception.what()), title());
    } catch (...) {
        KX_LOG(true, "HandleMessageQueue Exception (...)");
        ShowAlert(L"Error in HandleMessageQueue - exc (...) ", title());
    }
    return ResultHandlerThrew;
}

// The kind alone decides what data points to, and the casts are unchecked, so a sender has to pair
// each kind with the matching type.
int AddonBase::HandleUserMessage(UserMessage kind, int value, void* data)
{
    switch (kind) {
    case EHandleRequestInUIThread: {
        auto* call = static_cast<RequestCall*>(data);
        call->handler->HandleRequest(*call->request);
        return 0;
    }
    case EHandleProgressWindowCommand: {
        auto* window = static_cast<CProgressWindowBase*>(data);
        // The value carries the command that AddonBase::HandleProgressWindowCommand posted.
        window->HandleProgressWindowCommand(*window, static_cast<ProgressWindowHandler::Command>(value));
        return 0;
    }
    case EHandleProcessCompeted:
        // Now on the main thread, ProcessCompleted does its work directly instead of sending the
        // message again.
        ProcessCompleted();
        return 0;
    case EProcessDirectory: {
        auto* call = static_cast<DirectoryCall*>(data);
        return ProcessFilesOfDirectory(call->folder, *call->result, call->listener) ? 1 : 0;
    }
    case ECredentialsRequest:
        return AnswerCredentialsCall(*static_cast<CredentialsCall*>(data));
    case EShowCef:
        if (m_bridge)
            m_bridge->BringBridgeWindowForward();
        return 0;
    case EBrindServerWindowToForeground:
        return 0;
    case EGatherVersionedItems:
    case EGatherOutdatedItemsDetails:
    case EOutdatedVersionedItems:
        return HandleItemsMessage(kind, data);
    case EUndoableOperation: {
        // The queue carried a raw pointer; ownership is taken before Perform so that the operation
        // is freed even if it throws.
        std::unique_ptr<UndoableOperation> operation(static_cast<UndoableOperation*>(data));
        operation->Perform();
        return 0;
    }
    default:
        return HandleCustomUserMessage(kind, value, data);
    }
}

int AddonBase::HandleCustomUserMessage(UserMessage kind, int value, void* data)
{
    return ResultNotHandled;
}

// Handles one message per turn of the event loop. With three messages queued and the first
// deferred, the notifications of the other two are swallowed; this call handles the first, finds
// two left and schedules the next drain, and so on until the queue is empty.
void AddonBase::DrainEventLoopQueue()
{
    {
        MTUtils::LockedSection lock(m_mutex);
        // Cleared before the handler runs, so that notifications arriving meanwhile are no longer
        // swallowed.
        m_drainScheduled = false;
    }
    HandleMessageQueue();
    bool moreWaiting = false;
    {
        MTUtils::LockedSection lock(m_mutex);
        moreWaiting = !m_queue.empty();
    }
    if (moreWaiting && ScheduleEventLoopDrain()) {
        MTUtils::LockedSection lock(m_mutex);
        m_drainScheduled = true;
    }
}

void AddonBase::ShowCefWindow()
{
    PostUserMessage(EShowCef, 0, nullptr);
}

// Takes ownership of the operation on every path: it is performed and freed here, freed by the
// queue's handler, or deleted when it could not be queued.
void AddonBase::ExecuteUndoableOperation(UndoableOperation* operation)
{
    if (IsCurrentThreadMain()) {
        std::unique_ptr<UndoableOperation> owned(operation);
        owned->Perform();
        return;
    }
    // Not queued once stopping began: nobody would run it.
    if (!Enqueue(EUndoableOperation, 0, operation, nullptr, "AddonBase::PostUserMessage"))
        delete operation;
}
