/*
 * Parks each request in a completion record, passes its id to the host function and waits for the
 * answer; if the call throws, the record is abandoned.
 */
#include "Flat/CallbackRequestHandler.h"

#include "Flat/CompletableBase.h"
#include "Flat/FlatBorder.h"
#include "Flat/HTTPRequestCallback.h"

namespace Flat {

void CallbackRequestHandler::HandleRequest(HTTPRequest& request)
{
    auto* record = new HTTPRequestCallback(request);
    try {
        CallHost(m_function, reinterpret_cast<KXHttpRequest*>(&request), record->Id());
    } catch (...) {
        CompletableBase::Abandon(record);
        throw;
    }
    HTTPRequestCallback::AwaitResponse(record);
}

} // namespace Flat
