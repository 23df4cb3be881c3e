#pragma once
// The handler of a stand-alone server's callback route: each request is parked,
// handed to the host function with its completion id, and answered by the host's
// completion within the host-answer budget, else with 410.
#include "Diagnostics/KXHookedObject.h"
#include "Flat/KorvexFlat.h"
#include "Network/MHTTPRequestHandler.h"

namespace Flat {

class CallbackRequestHandler final : public MHTTPRequestHandler, public KXHookedObject {
public:
    explicit CallbackRequestHandler(KXRouteFunction function) : m_function(function) {}

    void HandleRequest(HTTPRequest& request) override;

private:
    KXRouteFunction m_function;
};

} // namespace Flat
