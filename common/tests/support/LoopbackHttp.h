#pragma once
// A raw HTTP client on 127.0.0.1 for the server tests: sends bytes exactly as
// given and reads responses back as they come (head as sent, body de-chunked with
// the chunk sizes kept), so that tests see what a peer sees. It needs no part of
// the common library, so that tests of an add-on loaded into the host stand-in
// (which bring no library copy of their own) can talk to its web API too; the
// server side of these tests is in LoopbackServer.h.
#include <string>
#include <utility>
#include <vector>

namespace korvex::test {

// How long a response may take by default: a sanitised server on a machine busy
// with other builds and tests answers within seconds, not always within five.
constexpr int kResponseBoundMs = 30000;

struct HttpResponse {
    int status = 0;
    // The head as received, without its final empty line.
    std::string head;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool chunked = false;
    // Data sizes of the chunks of a chunked body, the last (empty) chunk excluded.
    std::vector<size_t> chunkSizes;

    // The first value of the header (name compared without case); empty if none.
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
    // The header names in the order sent.
    std::vector<std::string> HeaderNames() const;
};

class LoopbackClient {
public:
    explicit LoopbackClient(int port);
    ~LoopbackClient();
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    bool IsConnected() const { return m_descriptor >= 0; }
    int Descriptor() const { return m_descriptor; }
    // False when the peer no longer takes the bytes.
    bool Send(const std::string& bytes);
    // One response; interim "102" responses (with their LF line ends) count as
    // responses too. False when the connection ended or the time passed first.
    // A response to HEAD has no body whatever its head says. The default bound is
    // generous for a loaded machine; a test that expects no response names its own.
    bool ReadResponse(HttpResponse& response, int timeoutMs = kResponseBoundMs, bool toHead = false);
    // True when the server closes the connection within the time (bytes that
    // arrive meanwhile are kept for ReadResponse).
    bool WaitForClose(int timeoutMs);
    // Everything received until the connection ends or the time passes.
    std::string ReadAll(int timeoutMs);
    // Bytes received and not yet read as a response.
    const std::string& Pending() const { return m_buffer; }

private:
    bool Fill(int timeoutMs);
    bool ReadBody(HttpResponse& response, int timeoutMs);
    bool ReadLine(std::string& line, int timeoutMs);

    int m_descriptor = -1;
    std::string m_buffer;
    bool m_ended = false;
};

// A request on a new connection and its response (status 0 when none came).
HttpResponse Exchange(int port, const std::string& request, int timeoutMs = kResponseBoundMs);

// The IPv4 ports on which sockets of this process listen (a server that an
// add-on loaded into the test's process started), in descriptor order.
std::vector<int> ListeningPortsOfThisProcess();

// The server's end of the client's connection, found among this process's
// descriptors (the servers of the tests run in the test's process); -1 once the
// server has closed it.
int ServerEndOf(int clientDescriptor);

// Output of a command run through the shell, with its exit code.
std::pair<int, std::string> RunCommand(const std::string& command);

} // namespace korvex::test
