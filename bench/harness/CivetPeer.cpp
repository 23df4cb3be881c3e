/*
 * Starts civetweb on construction, asks it for the port it got, and stops it on destruction.
 */
#include "harness/CivetPeer.h"

#include <cstdio>

#include <civetweb.h>

namespace korvex::bench {

CivetPeer::CivetPeer(const std::vector<std::string>& options)
{
    mg_init_library(0);
    std::vector<const char*> all = {"listening_ports", "127.0.0.1:0", "num_threads", "4"};
    for (const std::string& option : options)
        all.push_back(option.c_str());
    // civetweb reads the list as name and value pairs up to this null.
    all.push_back(nullptr);
    mg_callbacks callbacks {};
    m_context = mg_start(&callbacks, nullptr, all.data());
    if (m_context == nullptr) {
        std::fprintf(stderr, "civetweb did not start\n");
        return;
    }
    mg_server_port port {};
    // Port 0 above lets the system choose, so the number is known only now.
    mg_get_server_ports(m_context, 1, &port);
    m_port = port.port;
}

CivetPeer::~CivetPeer()
{
    if (m_context != nullptr)
        mg_stop(m_context);
}

} // namespace korvex::bench
