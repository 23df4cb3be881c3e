#pragma once
// The tools add-on's object running in the host stand-in in this process, for the
// benchmarks that talk to its web API over the loopback address. This thread is
// the host's main thread and pumps its loop while a request is under way.
#include <memory>
#include <string>

#include "harness/InProcessHost.h"

class Addon;

namespace korvex::bench {

class InProcessTools {
public:
    // Opens the project in the host and starts the add-on; throws
    // std::runtime_error when the test add-on does not load.
    explicit InProcessTools(HostProject::Project project);
    ~InProcessTools();
    InProcessTools(const InProcessTools&) = delete;
    InProcessTools& operator=(const InProcessTools&) = delete;

    HostRuntime::AddonHost& Host() { return m_host.Host(); }
    // The web API's port and an access token it admits.
    int Port() const;
    std::string Token();

private:
    InProcessHost m_host;
    // Ends before the host does.
    std::unique_ptr<Addon> m_addon;
};

} // namespace korvex::bench
