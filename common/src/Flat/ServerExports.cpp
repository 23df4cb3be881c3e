// The exports of a stand-alone HTTP server with callback routes, and the reads of
// a parked request.
#include <cstring>

#include "Flat/CallbackRequestHandler.h"
#include "Flat/FlatBorder.h"
#include "Network/HTTPRequest.h"
#include "Network/HTTPServer.h"
#include "Platform/CodePage.h"

namespace {

// Text that the library keeps in the ANSI code page, for the host.
KXString AnsiText(const std::string& text)
{
    // Empty text reaches the host as null, so the host cannot tell an empty server name or method
    // from a failed call.
    if (text.empty())
        return nullptr;
    // A text that cannot be converted becomes an empty wide text here and still goes through
    // NewKXString. It does not take the null return above.
    return Flat::NewKXString(Platform::CodePageToWide(text, Platform::AnsiCodePage()).value_or(std::wstring()));
}

} // namespace

KXHttpServer* HTTPServer_Create(const char* name)
{
    return Flat::Guard("HTTPServer_Create", static_cast<KXHttpServer*>(nullptr), [name]() {
        // A null name is turned into the empty text before the constructor sees it.
        // HTTPServer_SetServerName does the same.
        return Flat::HandleOf<KXHttpServer>(new HTTPServer(name != nullptr ? name : ""));
    });
}

void HTTPServer_Delete(KXHttpServer* server)
{
    Flat::DeleteHandle<HTTPServer>("HTTPServer_Delete", server);
}

void HTTPServer_SetServerName(KXHttpServer* server, const char* name)
{
    Flat::OnHandleVoid<HTTPServer>("HTTPServer_SetServerName", server,
        [name](HTTPServer& found) { found.SetServerName(name != nullptr ? name : ""); });
}

KXString HTTPServer_GetServerName(KXHttpServer* server)
{
    return Flat::OnHandle<HTTPServer>("HTTPServer_GetServerName", server, KXString(nullptr),
        [](HTTPServer& found) { return AnsiText(found.GetServerName()); });
}

void HTTPServer_StartServer(KXHttpServer* server, int firstPort, int portCount)
{
    // The first argument is fixed at true. The host chooses only the first port and how many ports
    // there are.
    Flat::OnHandleVoid<HTTPServer>("HTTPServer_StartServer", server,
        [firstPort, portCount](HTTPServer& found) { found.StartServer(true, firstPort, portCount); });
}

void HTTPServer_StopServer(KXHttpServer* server)
{
    Flat::OnHandleVoid<HTTPServer>("HTTPServer_StopServer", server, [](HTTPServer& found) { found.StopServer(); });
}

bool HTTPServer_IsRunning(KXHttpServer* server)
{
    return Flat::OnHandle<HTTPServer>("HTTPServer_IsRunning", server, false,
        [](HTTPServer& found) { return found.IsRunning(); });
}

int HTTPServer_GetPort(KXHttpServer* server)
{
    return Flat::OnHandle<HTTPServer>("HTTPServer_GetPort", server, Flat::FailedInt, [](HTTPServer& found) {
        const std::vector<int> ports = found.GetPorts();
        // Only the first of the server's ports is reported: with ports 8080 and 8081 the answer is
        // 8080. The empty test must come first, because front() on an empty vector is undefined.
        return ports.empty() ? Flat::FailedInt : ports.front();
    });
}

KXRequestHandler* HTTPServer_RegisterRequestHandler(KXHttpServer* server, KXRouteFunction function,
    const char16_t* pattern)
{
    return Flat::OnHandle<HTTPServer>("HTTPServer_RegisterRequestHandler", server,
        static_cast<KXRequestHandler*>(nullptr), [function, pattern](HTTPServer& found) -> KXRequestHandler* {
            // Without a function there is nothing to call back, so no handler is made or
            // registered, and the refusal is logged as a null handle is.
            if (function == nullptr) {
                Flat::LogNullHandle("HTTPServer_RegisterRequestHandler");
                return nullptr;
            }
            // The unique_ptr holds the handler until registration has returned. If registering
            // throws, the handler is destroyed and no handle to it goes out.
            auto handler = std::make_unique<Flat::CallbackRequestHandler>(function);
            found.RegisterRequestHandler(handler.get(), Flat::WideOf(pattern));
            // The cast to the base class comes before the handle is made, because
            // HTTPServer_UnregisterRequestHandler reads the handle back as MHTTPRequestHandler. A
            // handle made from the derived pointer could hold another address.
            return Flat::HandleOf<KXRequestHandler>(static_cast<MHTTPRequestHandler*>(handler.release()));
        });
}

void HTTPServer_UnregisterRequestHandler(KXHttpServer* server, KXRequestHandler* handler, const char16_t* pattern)
{
    Flat::OnHandleVoid<HTTPServer>("HTTPServer_UnregisterRequestHandler", server,
        [handler, pattern](HTTPServer& found) {
            found.UnregisterRequestHandler(Flat::ObjectOf<MHTTPRequestHandler>(handler), Flat::WideOf(pattern));
        });
}

KXString HTTPRequest_GetMethod(KXHttpRequest* request)
{
    return Flat::OnHandle<HTTPRequest>("HTTPRequest_GetMethod", request, KXString(nullptr),
        [](HTTPRequest& found) { return AnsiText(found.GetMethod()); });
}

KXString HTTPRequest_GetURI(KXHttpRequest* request)
{
    return Flat::OnHandle<HTTPRequest>("HTTPRequest_GetURI", request, KXString(nullptr),
        [](HTTPRequest& found) { return Flat::NewKXStringOfUtf8(found.GetURI().ToString()); });
}

bool HTTPRequest_IsShortRequest(KXHttpRequest* request)
{
    return Flat::OnHandle<HTTPRequest>("HTTPRequest_IsShortRequest", request, false,
        [](HTTPRequest& found) { return found.IsShortRequest(); });
}

int HTTPRequest_GetBody(KXHttpRequest* request, char* buffer, int capacity)
{
    return Flat::OnHandle<HTTPRequest>("HTTPRequest_GetBody", request, Flat::FailedInt,
        [buffer, capacity](HTTPRequest& found) {
            const std::string& body = found.GetBody();
            // Copies the whole body or nothing, and adds no terminating zero. The test for a
            // positive capacity precedes the cast, since a negative number would become a huge
            // size_t.
            if (buffer != nullptr && capacity > 0 && body.size() <= static_cast<size_t>(capacity))
                std::memcpy(buffer, body.data(), body.size());
            // The size is returned whether or not the body was copied. A body of 10 bytes with a
            // capacity of 8 copies nothing and returns 10, so the host can call again with room
            // for 10.
            return static_cast<int>(body.size());
        });
}
