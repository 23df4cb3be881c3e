/*
 * Lets the host answer an HTTP request that a library thread is waiting on. AwaitResponse blocks
 * on the record while Respond, RespondDelayed or Progress act on the request under the record's
 * lock. Clearing m_request marks it as answered, so a later answer finds nothing to act on.
 */
#include "Flat/HTTPRequestCallback.h"

#include "Addon/AddonWaits.h"
#include "Diagnostics/exceptions.h"
#include "Flat/CallbackOutputStream.h"
#include "Flat/FlatBorder.h"
#include "MTUtils/LockedSection.h"
#include "Network/HTTPRequest.h"

namespace Flat {

HTTPRequestCallback::HTTPRequestCallback(HTTPRequest& request)
    : m_request(&request), m_stream(std::make_shared<StreamSlot>())
{
}

template <typename Answer>
void HTTPRequestCallback::Answering(Answer&& answer)
{
    try {
        MTUtils::LockedSection lock(m_mutex);
        if (m_request != nullptr && !m_request->IsResponded())
            answer(*m_request);
    } catch (const KXException& error) {
        // The lock went out of scope with the try block, so Complete runs without it.
        Complete(error.GetErrorCode(), std::wstring(), std::wstring());
        throw;
    }
}

void HTTPRequestCallback::Respond(int status, const char* body, int length, const char* contentType, const char* reason)
{
    Answering([&](HTTPRequest& request) {
        if (length < 0 || (body == nullptr && length > 0))
            throw KXException(BadArgumentCode, "Invalid response body: negative length, or no bytes for a length");
        // An empty body gets the default content type even when the host named one.
        const bool typed = contentType != nullptr && *contentType != '\0' && length > 0;
        request.RespondHttp(std::string(body == nullptr ? "" : body, static_cast<size_t>(length)), status,
            typed ? contentType : DefaultContentType, reason == nullptr ? "" : reason);
        m_request = nullptr;
    });
    Complete(status, std::wstring(), std::wstring());
}

OutputStream* HTTPRequestCallback::RespondDelayed(int status, const char* reason)
{
    Answering([&](HTTPRequest& request) {
        m_stream->Fill(request.RespondDelayed(status, reason == nullptr ? "" : reason));
        m_request = nullptr;
    });
    auto* stream = new CallbackOutputStream(m_stream, Id());
    // The hold comes before Complete, since completing may let the waiting side release the record
    // while the stream still refers to it by id.
    AddHold(StreamHold);
    Complete(status, std::wstring(), std::wstring());
    return stream;
}

void HTTPRequestCallback::Progress(int numerator, int denominator, const std::wstring& message)
{
    Answering([&](HTTPRequest& request) { request.Progress(numerator, denominator, message); });
    Restart();
}

bool HTTPRequestCallback::AwaitResponse(HTTPRequestCallback* record)
{
    const int id = record->Id();
    // Both are copied up front because the record may be gone once Await returns.
    const std::shared_ptr<StreamSlot> stream = record->m_stream;
    const int limit = AddonWaits::Current().hostAnswer;
    const Outcome outcome = Await(record, limit);
    if (!outcome.completed) {
        // Looks the record up by id instead of using the pointer, for the same reason.
        WithRecord(id, [](CompletableBase& found) {
            static_cast<HTTPRequestCallback&>(found).Respond(410, nullptr, 0, nullptr, TimeoutReason);
        });
    }
    // Returns at once or waits for the delayed body, with the limit applied afresh.
    stream->AwaitEnd(limit);
    return outcome.completed;
}


} // namespace Flat
