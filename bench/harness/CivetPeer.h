#pragma once
// civetweb, the benchmarks' peer server, on a free port of 127.0.0.1 with four
// worker threads, for as long as the object lives.
#include <string>
#include <vector>

struct mg_context;

namespace korvex::bench {

class CivetPeer {
public:
    // Further civetweb options as name, value, name, value ... (a document root).
    explicit CivetPeer(const std::vector<std::string>& options = {});
    ~CivetPeer();
    CivetPeer(const CivetPeer&) = delete;
    CivetPeer& operator=(const CivetPeer&) = delete;

    // Null when civetweb did not start (it says so on standard error).
    mg_context* Context() const { return m_context; }
    int Port() const { return m_port; }

private:
    mg_context* m_context = nullptr;
    int m_port = 0;
};

} // namespace korvex::bench
