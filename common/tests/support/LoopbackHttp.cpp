/*
 * Implements a blocking HTTP client over a plain IPv4 socket, together with helpers that look at
 * this process's own descriptors. All received bytes pass through one buffer: Fill appends to it,
 * and the line, body and response readers cut complete pieces off its front, so bytes of a
 * following response stay for the next call. Each reader turns its timeout into a deadline and
 * hands Fill only what is left of it, so many small arrivals cannot stretch the total wait. A
 * connection that has ended stays marked as ended, while what was already buffered can still be
 * read.
 */
#include "support/LoopbackHttp.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvex::test {

namespace {

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Taken from the steady clock, so a change of the system time does not move a deadline. Only
// differences between two values have a meaning.
long long NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

std::string HttpResponse::Header(const std::string& name) const
{
    for (const auto& [key, value] : headers)
        if (Lower(key) == Lower(name))
            return value;
    return std::string();
}

bool HttpResponse::HasHeader(const std::string& name) const
{
    for (const auto& header : headers)
        if (Lower(header.first) == Lower(name))
            return true;
    return false;
}

std::vector<std::string> HttpResponse::HeaderNames() const
{
    std::vector<std::string> names;
    for (const auto& header : headers)
        names.push_back(header.first);
    return names;
}

LoopbackClient::LoopbackClient(int port)
{
    int descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // After a failed connect the member descriptor keeps its -1, which is how IsConnected tells;
    // the constructor does not throw.
    if (connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(descriptor);
        return;
    }
    m_descriptor = descriptor;
}

LoopbackClient::~LoopbackClient()
{
    if (m_descriptor >= 0)
        close(m_descriptor);
}

bool LoopbackClient::Send(const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into an error result instead of a SIGPIPE that would end the test
        // process.
        ssize_t result = send(m_descriptor, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (result <= 0)
            return false;
        sent += static_cast<size_t>(result);
    }
    return true;
}

// Waits for data once and appends a single block of at most 65536 bytes. False means either that
// the time passed or that the connection ended; only the second sets m_ended, and callers that
// need the difference look there.
bool LoopbackClient::Fill(int timeoutMs)
{
    if (m_ended || m_descriptor < 0)
        return false;
    pollfd wait { m_descriptor, POLLIN, 0 };
    if (poll(&wait, 1, timeoutMs) <= 0)
        return false;
    char block[65536];
    ssize_t result = recv(m_descriptor, block, sizeof(block), 0);
    if (result <= 0) {
        m_ended = true;
        return false;
    }
    m_buffer.append(block, static_cast<size_t>(result));
    return true;
}

// Takes one line off the buffer without its CRLF. On failure the partial line stays in the buffer.
bool LoopbackClient::ReadLine(std::string& line, int timeoutMs)
{
    long long deadline = NowMs() + timeoutMs;
    size_t end;
    while ((end = m_buffer.find("\r\n")) == std::string::npos)
        if (!Fill(static_cast<int>(std::max<long long>(deadline - NowMs(), 0))))
            return false;
    line = m_buffer.substr(0, end);
    m_buffer.erase(0, end + 2);
    return true;
}

bool LoopbackClient::ReadBody(HttpResponse& response, int timeoutMs)
{
    long long deadline = NowMs() + timeoutMs;
    auto left = [&] { return static_cast<int>(std::max<long long>(deadline - NowMs(), 0)); };
    // The transfer coding is looked at first, so a Content-Length beside it is ignored.
    if (Lower(response.Header("Transfer-Encoding")) == "chunked") {
        response.chunked = true;
        for (;;) {
            std::string line;
            if (!ReadLine(line, left()))
                return false;
            // The size line is hexadecimal: "1a" announces 26 data bytes. A chunk extension after
            // the digits is skipped, since the conversion stops at the first character that is no
            // hex digit.
            size_t size = std::stoul(line, nullptr, 16);
            // The two extra bytes are the CRLF that closes the chunk's data. For "5\r\nhello\r\n"
            // the line is already gone, so 7 bytes must be there, of which 5 go to the body.
            while (m_buffer.size() < size + 2)
                if (!Fill(left()))
                    return false;
            if (size == 0) {
                // No trailer fields from our server: the empty line follows.
                m_buffer.erase(0, 2);
                return true;
            }
            response.body.append(m_buffer, 0, size);
            response.chunkSizes.push_back(size);
            m_buffer.erase(0, size + 2);
        }
    }
    const std::string declared = response.Header("Content-Length");
    // Without a Content-Length the body is taken as empty; it is not read up to the end of the
    // connection.
    size_t length = declared.empty() ? 0 : std::stoul(declared);
    while (m_buffer.size() < length)
        if (!Fill(left()))
            return false;
    response.body = m_buffer.substr(0, length);
    m_buffer.erase(0, length);
    return true;
}

// Waits for a complete head, splits it into status and headers, then reads the body unless the
// request was a HEAD. The response is reset first, so after a failure it holds only what was
// parsed in this call.
bool LoopbackClient::ReadResponse(HttpResponse& response, int timeoutMs, bool toHead)
{
    response = HttpResponse();
    long long deadline = NowMs() + timeoutMs;
    auto left = [&] { return static_cast<int>(std::max<long long>(deadline - NowMs(), 0)); };
    for (;;) {
        // An interim response ends with two bare line feeds, so the CRLF search below would run on
        // into the response behind it. With fewer than 12 bytes buffered the comparison fails, the
        // other branch finds no end of head either, and more is read.
        if (m_buffer.compare(0, 12, "HTTP/1.1 102") == 0) {
            size_t end = m_buffer.find("\n\n");
            if (end != std::string::npos) {
                response.status = 102;
                response.head = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 2);
                return true;
            }
        } else {
            size_t end = m_buffer.find("\r\n\r\n");
            if (end != std::string::npos) {
                response.head = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 4);
                break;
            }
        }
        if (!Fill(left()))
            return false;
    }
    size_t lineEnd = response.head.find("\r\n");
    std::string statusLine = response.head.substr(0, lineEnd);
    size_t blank = statusLine.find(' ');
    // In "HTTP/1.1 404 Not Found" the first blank is at index 8, and the number read from index 9
    // stops at the next blank, giving 404.
    response.status = blank == std::string::npos ? 0 : std::atoi(statusLine.c_str() + blank + 1);
    // The final empty line was cut off with the head, so the last header has no CRLF after it; its
    // search returns npos, which ends the loop once that line is handled.
    while (lineEnd != std::string::npos) {
        size_t start = lineEnd + 2;
        lineEnd = response.head.find("\r\n", start);
        std::string line = response.head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        size_t colon = line.find(':');
        // A line without a colon is left out of the headers but remains visible in the head.
        if (colon == std::string::npos)
            continue;
        size_t valueStart = line.find_first_not_of(' ', colon + 1);
        response.headers.emplace_back(line.substr(0, colon), valueStart == std::string::npos ? "" : line.substr(valueStart));
    }
    // A HEAD answer may declare a Content-Length for a body that never comes; waiting for it would
    // run into the timeout.
    if (toHead)
        return true;
    return ReadBody(response, left());
}

bool LoopbackClient::WaitForClose(int timeoutMs)
{
    long long deadline = NowMs() + timeoutMs;
    while (!m_ended) {
        long long left = deadline - NowMs();
        if (left <= 0)
            return false;
        // The result is not needed: the loop looks at m_ended and the deadline, and arriving data
        // simply makes another round.
        Fill(static_cast<int>(left));
    }
    return true;
}

std::string LoopbackClient::ReadAll(int timeoutMs)
{
    WaitForClose(timeoutMs);
    std::string all;
    all.swap(m_buffer);
    return all;
}

// Status 0 also covers a response whose body did not arrive in full; the head and headers read
// until then are still returned.
HttpResponse Exchange(int port, const std::string& request, int timeoutMs)
{
    LoopbackClient client(port);
    HttpResponse response;
    if (!client.Send(request) || !client.ReadResponse(response, timeoutMs))
        response.status = 0;
    return response;
}

// Both ends of the connection live in this process, so the server's end is the descriptor whose
// peer address and port equal the client's own address and port. Descriptors that are no connected
// sockets fail getpeername and are passed over.
int ServerEndOf(int clientDescriptor)
{
    sockaddr_in own {};
    socklen_t length = sizeof(own);
    getsockname(clientDescriptor, reinterpret_cast<sockaddr*>(&own), &length);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        int descriptor = std::atoi(entry.path().filename().c_str());
        sockaddr_in peer {};
        length = sizeof(peer);
        if (descriptor != clientDescriptor && getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &length) == 0
            && peer.sin_family == AF_INET && peer.sin_port == own.sin_port && peer.sin_addr.s_addr == own.sin_addr.s_addr)
            return descriptor;
    }
    return -1;
}

std::vector<int> ListeningPortsOfThisProcess()
{
    std::vector<int> ports;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int descriptor = std::atoi(entry.path().filename().c_str());
        int listening = 0;
        socklen_t flagLength = sizeof(listening);
        sockaddr_in own {};
        socklen_t length = sizeof(own);
        // SO_ACCEPTCONN is nonzero only for a socket in the listening state; on files and pipes
        // the call itself fails.
        if (getsockopt(descriptor, SOL_SOCKET, SO_ACCEPTCONN, &listening, &flagLength) == 0 && listening != 0
            && getsockname(descriptor, reinterpret_cast<sockaddr*>(&own), &length) == 0 && own.sin_family == AF_INET)
            ports.push_back(ntohs(own.sin_port));
    }
    return ports;
}

// Captures standard output only; standard error goes where the test's own goes unless the command
// redirects it. The exit code is -1 when the shell could not be started or did not exit normally.
std::pair<int, std::string> RunCommand(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return { -1, output };
    char block[65536];
    size_t count;
    // Read to the end before pclose, so that a command with much output is not stopped by a full
    // pipe.
    while ((count = fread(block, 1, sizeof(block), pipe)) > 0)
        output.append(block, count);
    int status = pclose(pipe);
    return { WIFEXITED(status) ? WEXITSTATUS(status) : -1, output };
}

} // namespace korvex::test
