// korvex-api: the suite's local web API server on its own, serving its index page
// (HTML, or JSON with ?format=json) on the first free port of 24000 to 24099 on
// the loopback address, until it is interrupted (or, with --seconds N, for N
// seconds).
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "Network/HTTPServer.h"

namespace {

std::atomic<bool> g_stop { false };

void RequestStop(int)
{
    g_stop = true;
}

} // namespace

int main(int argc, char** argv)
{
    int seconds = -1;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::atoi(argv[i + 1]);

    HTTPServer server("Korvex web API");
    server.StartServer(true, 24000, 100);
    std::vector<int> ports = server.GetPorts();
    if (ports.empty()) {
        std::fprintf(stderr, "korvex-api: no free port from 24000 to 24099\n");
        return 1;
    }
    std::printf("Korvex web API listening on http://127.0.0.1:%d/\n", ports.front());
    std::fflush(stdout);

    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds < 0 ? 0 : seconds);
    while (!g_stop && (seconds < 0 || std::chrono::steady_clock::now() < end))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.StopServer();
    return 0;
}
