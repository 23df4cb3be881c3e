/*
 * Starts the server with its port search based on a number that differs between processes and
 * between calls, so tests running side by side rarely meet. The two public overloads share one
 * helper, told apart by a null credentials pointer.
 */
#include "support/LoopbackServer.h"

#include <atomic>
#include <vector>

#include <unistd.h>

#include "Network/HTTPServer.h"

namespace korvex::test {

namespace {

int StartOnFreePort(HTTPServer& server, const TestCredentials* credentials)
{
    static std::atomic<int> calls{0};
    // The base stays within 30000 to 54999. With process id 1000 the first call gives 49000 and
    // the second 49211.
    int base = 30000 + static_cast<int>((getpid() * 7919L + calls++ * 211L) % 25000);
    if (credentials == nullptr)
        server.StartServer(true, base, 200);
    else
        server.StartServer(true, base, 200, credentials->certificatePem.c_str(),
            static_cast<int>(credentials->certificatePem.size() + 1), credentials->keyPem.c_str(),
            static_cast<int>(credentials->keyPem.size() + 1));
    std::vector<int> ports = server.GetPorts();
    return ports.empty() ? 0 : ports.back();
}

} // namespace

int StartOnFreePort(HTTPServer& server)
{
    return StartOnFreePort(server, nullptr);
}

int StartOnFreePort(HTTPServer& server, const TestCredentials& credentials)
{
    return StartOnFreePort(server, &credentials);
}

} // namespace korvex::test
