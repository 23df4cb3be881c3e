#pragma once
// A request handler of the HTTP server: serves the requests of the routes it is
// registered on.
#include "Library/DLLExport.h"

class HTTPRequest;

class DLLExport MHTTPRequestHandler {
public:
    MHTTPRequestHandler() = default;
    MHTTPRequestHandler(const MHTTPRequestHandler&) = default;
    MHTTPRequestHandler& operator=(const MHTTPRequestHandler&) = default;
    virtual ~MHTTPRequestHandler();

    // Serves one request, with its body already read; answers through the
    // request's response operations.
    virtual void HandleRequest(HTTPRequest& request) = 0;
};
