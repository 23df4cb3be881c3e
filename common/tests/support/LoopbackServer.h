#pragma once
// The server side of the loopback tests: a handler that runs a function, and our
// HTTP server started on a free loopback port. The client is LoopbackHttp.h.
#include <functional>
#include <utility>

#include "Network/MHTTPRequestHandler.h"
#include "support/LoopbackHttp.h"
#include "support/TestCertificates.h"

class HTTPServer;

namespace korvex::test {

// A handler that runs a function.
class FunctionHandler : public MHTTPRequestHandler {
public:
    explicit FunctionHandler(std::function<void(HTTPRequest&)> function) : m_function(std::move(function)) {}
    void HandleRequest(HTTPRequest& request) override { m_function(request); }

private:
    std::function<void(HTTPRequest&)> m_function;
};

// Starts the server on a loopback port chosen at random and returns it (0 when
// none could be bound).
int StartOnFreePort(HTTPServer& server);
// The same for a TLS server with the credentials.
int StartOnFreePort(HTTPServer& server, const TestCredentials& credentials);

} // namespace korvex::test
