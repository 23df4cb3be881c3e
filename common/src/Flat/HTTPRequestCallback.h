#pragma once
// A request of the library's HTTP server that a plain-function host answers:
// the worker (or the main thread) waits for the host's answer up to the
// host-answer budget of AddonWaits, counted from the record's creation or the
// last progress report, and answers 410 "Processing of the request timed out"
// when none came. A delayed answer's body stream is waited for under the same
// budget and ended by the library when the host does not close it in time.
//
// The answering operations run with the registry lock held (WithRecord); they
// answer only a request that is still set and not yet answered, and take it
// under the record's lock, so the waiting side cannot let it go meanwhile.
#include <memory>
#include <string>

#include "Flat/CompletableBase.h"

class HTTPRequest;
class OutputStream;

namespace Flat {

class StreamSlot;

class HTTPRequestCallback final : public CompletableBase {
public:
    static constexpr const char* TimeoutReason = "Processing of the request timed out";
    static constexpr const char* DefaultContentType = "text/html; charset=utf-8";

    explicit HTTPRequestCallback(HTTPRequest& request);

    // The host's answer; completes the record with the status. A KXException
    // completes it with the exception's code and passes on.
    void Respond(int status, const char* body, int length, const char* contentType, const char* reason);
    // Starts a chunked answer and completes the record with the status; the
    // host's stream, which holds the record until it is closed.
    OutputStream* RespondDelayed(int status, const char* reason);
    // An interim progress answer; starts the time limit again.
    void Progress(int numerator, int denominator, const std::wstring& message);

    // Waits for the host's answer (410 without one) and for a delayed body to
    // end; true when the host completed. The record may be gone afterwards.
    static bool AwaitResponse(HTTPRequestCallback* record);

private:
    // Runs the answer; a KXException completes the record with its code and passes on.
    template <typename Answer>
    void Answering(Answer&& answer);

    HTTPRequest* m_request;
    std::shared_ptr<StreamSlot> m_stream;
};

} // namespace Flat
