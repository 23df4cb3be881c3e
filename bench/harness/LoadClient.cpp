/*
 * Keeps a fixed set of loopback connections busy with HTTP/1.1 requests and times each answer.
 * Drive starts up to four threads, and each builds a ClientThread that opens its connections,
 * waits for the common start and then runs an epoll loop. In that loop Receive parses and records
 * an answer, and Finish sends the connection's next request at once, so a connection has one
 * request in flight at most. The threads share only RunShared, from which they draw request
 * numbers and in which the first to run out notes the stop time. Measurements stay with their
 * thread until Drive has joined them all and merges the results.
 */
#include "harness/LoadClient.h"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <latch>
#include <memory>
#include <string_view>
#include <thread>

#include "harness/LoopbackSocket.h"

namespace korvex::bench {

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The first whole answer at the front of the bytes received on a connection.
struct Answer {
    // Head and body as received; 0 while the answer is not whole yet.
    std::size_t length = 0;
    // Stays 0 when the head is too short to hold a status.
    int status = 0;
    bool close = false;
    // Without its chunk framing.
    std::string body;
};

// Only `name` is folded, so `lower` must already be in lower case. The sizes are compared first
// because std::equal reads as many characters of `lower` as `name` has.
bool SameName(std::string_view name, std::string_view lower)
{
    return name.size() == lower.size() &&
           std::equal(name.begin(), name.end(), lower.begin(), [](char a, char b) { return std::tolower(a) == b; });
}

// The length of the chunked body from `at` on, framing included, or 0 while it
// is not whole; with `body`, its chunks are appended to it. No trailer fields
// follow the last chunk of our server's answers.
std::size_t Dechunk(const std::string& bytes, std::size_t at, std::string* body)
{
    // For "5\r\nhello\r\n0\r\n\r\n" at offset 0, the first size line ends at 1, so the next chunk
    // starts at 1 + 2 + 5 + 2 = 10. The zero chunk's line ends at 11 and moves `at` to 15, the
    // length returned.
    const std::size_t from = at;
    for (;;) {
        const std::size_t lineEnd = bytes.find("\r\n", at);
        if (lineEnd == std::string::npos)
            return 0;
        // The hexadecimal number ends at the first other character, be it the line end or the
        // semicolon of a chunk extension.
        const std::size_t size = static_cast<std::size_t>(std::strtoull(bytes.c_str() + at, nullptr, 16));
        if (bytes.size() < lineEnd + 2 + size + 2)
            return 0;
        if (body != nullptr)
            body->append(bytes, lineEnd + 2, size);
        at = lineEnd + 2 + size + 2;
        // The zero chunk has no data, but the line end closing the body is already counted in
        // `at`.
        if (size == 0)
            return at - from;
    }
}

// Parses from the front again on every call, so it needs no state between reads. The status may be
// filled in while `length` is still 0, so callers must test `length` before using anything else.
Answer WholeAnswer(const std::string& bytes)
{
    Answer answer;
    const std::size_t headEnd = bytes.find("\r\n\r\n");
    if (headEnd == std::string::npos)
        return answer;
    const std::string_view head(bytes.data(), headEnd);
    std::size_t bodyLength = 0;
    bool chunked = false;
    // "HTTP/1.1 " takes nine characters, so the status digits start at offset 9.
    if (head.size() > 9)
        answer.status = std::atoi(bytes.c_str() + 9);
    // Starting from the first line end skips the status line. The last header line has no line end
    // inside `head`, so its search gives npos, which takes the rest of the head and ends the loop.
    for (std::size_t at = head.find("\r\n"); at != std::string_view::npos;) {
        const std::size_t from = at + 2;
        at = head.find("\r\n", from);
        const std::string_view line = head.substr(from, at == std::string_view::npos ? head.npos : at - from);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view name = line.substr(0, colon);
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ')
            value.remove_prefix(1);
        if (SameName(name, "content-length"))
            bodyLength = static_cast<std::size_t>(std::strtoull(std::string(value).c_str(), nullptr, 10));
        else if (SameName(name, "transfer-encoding"))
            chunked = SameName(value, "chunked");
        else if (SameName(name, "connection"))
            answer.close = SameName(value, "close");
    }
    const std::size_t bodyStart = headEnd + 4;
    if (chunked) {
        // Whole before it is copied: a large answer comes in many reads.
        bodyLength = Dechunk(bytes, bodyStart, nullptr);
        // Even an empty chunked body has its zero chunk of five bytes, so 0 can only mean that
        // more must come.
        if (bodyLength == 0)
            return answer;
        Dechunk(bytes, bodyStart, &answer.body);
    }
    else if (bytes.size() < bodyStart + bodyLength)
        return answer;
    else
        answer.body.assign(bytes, bodyStart, bodyLength);
    // With neither a length nor chunks declared, `bodyLength` is 0 and the answer ends with its
    // head.
    answer.length = bodyStart + bodyLength;
    return answer;
}

// Threads of the driving client: each serves its share of the connections from
// one epoll wait, as wrk does, so that the client's cost per request stays the
// same from 8 connections to 256 and the rows measure the host.
constexpr int ClientThreads = 4;

// What the threads of one run share.
struct RunShared {
    int port = 0;
    int total = 0;
    double atLeastSeconds = 0.0;
    // This and `expected` point to what Drive was called with; they stay valid because Drive joins
    // the threads before it returns.
    const std::function<std::string(int)>* request = nullptr;
    const std::string* expected = nullptr;
    // Gives each request number to one connection only. It runs past `total` in timed runs and
    // when connections find nothing left.
    std::atomic<int> next{0};
    // Written by Drive before it releases the threads, so they read it without a lock.
    Clock::time_point start;
    // When the first connection found nothing more to send, in nanoseconds from the start.
    std::atomic<long long> stopped{-1};
};

// One connection of a client thread: its request in flight and what came back.
struct ClientConnection {
    int descriptor = -1;
    std::string received;
    // Taken before the first attempt to send, so a reconnection needed for the request counts in
    // its latency.
    Clock::time_point sent;
    bool busy = false;
    bool answered = false; // since the connection was opened
};

// What one client thread measured.
struct ThreadResult {
    std::vector<double> latencies;
    std::vector<double> keptAliveLatencies;
    // When each answer came, in seconds from the start.
    std::vector<double> answered;
    int failures = 0;
    std::string firstFailure;

    void Fail(const std::string& what)
    {
        if (failures++ == 0)
            firstFailure = what;
    }
};

// Used by a single thread from construction to the end of Run, so its members need no lock. Drive
// reads the result after joining that thread.
class ClientThread {
public:
    // Connecting here, before Run, keeps the opening out of the measured time. A connection that
    // fails keeps descriptor -1, and SendNext tries it again.
    ClientThread(RunShared& shared, int connections) : m_shared(shared), m_connections(static_cast<std::size_t>(connections))
    {
        m_poll = epoll_create1(EPOLL_CLOEXEC);
        for (std::size_t c = 0; c < m_connections.size(); ++c)
            Open(c);
    }
    ~ClientThread()
    {
        for (ClientConnection& connection : m_connections)
            if (connection.descriptor >= 0)
                close(connection.descriptor);
        close(m_poll);
    }
    ClientThread(const ClientThread&) = delete;
    ClientThread& operator=(const ClientThread&) = delete;

    void Run()
    {
        // One request on each connection starts the cycle; the later ones are sent from Finish.
        for (std::size_t c = 0; c < m_connections.size(); ++c)
            SendNext(c);
        epoll_event events[64];
        Clock::time_point progress = Clock::now();
        // `m_busy` counts the connections waiting for an answer. It falls to 0 once SendNext has
        // found no further request for any of them, which ends the run.
        while (m_busy > 0) {
            // The timeout of one second lets the check for progress below run even when nothing
            // arrives.
            const int ready = epoll_wait(m_poll, events, 64, 1000);
            for (int e = 0; e < ready; ++e)
                if (Receive(events[e].data.u32))
                    progress = Clock::now();
            if (Seconds(progress) > 600.0) {
                m_result.Fail("no answer in 600 s");
                return;
            }
        }
    }
    ThreadResult& Result() { return m_result; }

private:
    void Open(std::size_t c)
    {
        ClientConnection& connection = m_connections[c];
        connection.descriptor = korvex::bench::ConnectLoopback(m_shared.port, 0);
        // Bytes left from the old connection would otherwise be parsed as the start of the new
        // one's first answer.
        connection.received.clear();
        connection.answered = false;
        if (connection.descriptor < 0)
            return;
        epoll_event event {};
        event.events = EPOLLIN;
        // The event carries the index, by which Receive finds the connection even after its
        // descriptor has changed.
        event.data.u32 = static_cast<std::uint32_t>(c);
        epoll_ctl(m_poll, EPOLL_CTL_ADD, connection.descriptor, &event);
    }
    void Reopen(std::size_t c)
    {
        ClientConnection& connection = m_connections[c];
        // Closing the descriptor also takes it out of the epoll set, so Open can add the new one
        // without a removal first.
        if (connection.descriptor >= 0)
            close(connection.descriptor);
        Open(c);
    }
    // Sends the next request, if the run has one left for it; one that cannot be
    // sent on a fresh connection either counts as failed.
    void SendNext(std::size_t c)
    {
        ClientConnection& connection = m_connections[c];
        // With a total of 100 and no minimum time, the connection that draws 99 sends and the one
        // that draws 100 stops. A timed run goes on to higher numbers, so `request` must accept
        // numbers beyond `total`.
        for (int n = m_shared.next++; n < m_shared.total || Seconds(m_shared.start) < m_shared.atLeastSeconds;
             n = m_shared.next++) {
            const std::string bytes = (*m_shared.request)(n);
            connection.sent = Clock::now();
            // The server may have closed a kept connection since its last answer, so a failed send
            // gets a second attempt on a new one. After two failures the number is given up and
            // the loop draws another.
            for (int attempt = 0; attempt < 2; ++attempt) {
                if (connection.descriptor < 0)
                    Open(c);
                // Without MSG_NOSIGNAL, sending to a closed connection would raise SIGPIPE and end
                // the whole benchmark.
                if (connection.descriptor >= 0 && send(connection.descriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                                                      static_cast<ssize_t>(bytes.size())) {
                    connection.busy = true;
                    ++m_busy;
                    return;
                }
                Reopen(c);
            }
            m_result.Fail("the request could not be sent");
        }
        // The exchange succeeds only while the value is still -1, so later connections leave the
        // first stop time as it is.
        long long none = -1;
        m_shared.stopped.compare_exchange_strong(none,
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - m_shared.start).count());
    }
    // Reads what came on the connection; true when an answer was whole.
    bool Receive(std::size_t c)
    {
        ClientConnection& connection = m_connections[c];
        char chunk[65536];
        bool ended = false;
        for (;;) {
            const ssize_t got = recv(connection.descriptor, chunk, sizeof chunk, MSG_DONTWAIT);
            if (got > 0) {
                connection.received.append(chunk, static_cast<std::size_t>(got));
                continue;
            }
            // A read of 0 is the server's close. Having no more data for now is not an end, and an
            // interrupted read is repeated.
            ended = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
            if (got < 0 && errno == EINTR)
                continue;
            break;
        }
        // Parsed before `ended` is acted on, so an answer that the server follows with a close
        // still counts.
        const Answer answer = WholeAnswer(connection.received);
        if (answer.length == 0) {
            if (ended && connection.busy) {
                m_result.Fail("the connection ended before the answer");
                Finish(c, true);
            }
            else if (ended)
                Reopen(c);
            return false;
        }
        const bool differs = m_shared.expected != nullptr && answer.body != *m_shared.expected;
        // A failed answer adds no latency, so rates and percentiles cover only good answers.
        if (answer.status != 200 || differs)
            m_result.Fail((differs ? "an answer that differs, status " : "status ") + std::to_string(answer.status) +
                          ": " + std::string(answer.body.substr(0, 200)) + "");
        else {
            const Clock::time_point now = Clock::now();
            const double latency = std::chrono::duration<double>(now - connection.sent).count();
            m_result.latencies.push_back(latency);
            // Tested before the flag is set, so the first answer after each opening goes into
            // `latencies` alone.
            if (connection.answered)
                m_result.keptAliveLatencies.push_back(latency);
            connection.answered = true;
            m_result.answered.push_back(std::chrono::duration<double>(now - m_shared.start).count());
        }
        const bool reopen = ended || answer.close || answer.status != 200 || differs;
        connection.received.erase(0, answer.length);
        // Comes after the measuring, because reopening clears `answered` and sending overwrites
        // `sent`.
        Finish(c, reopen);
        return true;
    }
    void Finish(std::size_t c, bool reopen)
    {
        m_connections[c].busy = false;
        --m_busy;
        if (reopen)
            Reopen(c);
        SendNext(c);
    }

    RunShared& m_shared;
    std::vector<ClientConnection> m_connections;
    int m_poll = -1;
    int m_busy = 0;
    ThreadResult m_result;
};

// The value below which the share of the values lies.
double PercentileOf(std::vector<double> values, double share)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    // Of ten values, a share of 0.5 gives index 5, the sixth smallest. A share of 1.0 would give
    // index 10 and is held to 9.
    return values[std::min(values.size() - 1, static_cast<std::size_t>(share * static_cast<double>(values.size())))];
}

} // namespace

void LoadResult::Add(const LoadResult& other)
{
    seconds += other.seconds;
    latencies.insert(latencies.end(), other.latencies.begin(), other.latencies.end());
    keptAliveLatencies.insert(keptAliveLatencies.end(), other.keptAliveLatencies.begin(), other.keptAliveLatencies.end());
    // Must come before the counts are added, since it asks whether this run had failures of its
    // own.
    if (failures == 0)
        firstFailure = other.firstFailure;
    failures += other.failures;
    inWindow += other.inWindow;
    windowSeconds += other.windowSeconds;
}

// A timed run with 900 answers in a window of 3 s gives 300. Without a window, all good answers
// are divided by the whole duration, including the wait for the last ones.
double LoadResult::PerSecond() const
{
    if (windowSeconds > 0)
        return static_cast<double>(inWindow) / windowSeconds;
    return seconds > 0 ? static_cast<double>(latencies.size()) / seconds : 0.0;
}

double LoadResult::Percentile(double share) const
{
    return PercentileOf(latencies, share);
}

double LoadResult::KeptAlivePercentile(double share) const
{
    return PercentileOf(keptAliveLatencies, share);
}

LoadResult Drive(int port, int connections, int total, const std::function<std::string(int)>& request,
    double atLeastSeconds, const std::string* expected)
{
    RunShared shared;
    shared.port = port;
    shared.total = total;
    shared.atLeastSeconds = atLeastSeconds;
    shared.request = &request;
    shared.expected = expected;
    // With fewer than four connections each gets its own thread, so no thread is left without one.
    const int threadCount = std::min(connections, ClientThreads);
    std::vector<std::unique_ptr<ClientThread>> clients(static_cast<std::size_t>(threadCount));
    // The extra count is for the calling thread, which arrives at this latch too.
    std::latch open(threadCount + 1);
    std::latch go(1);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t]() {
            // Ten connections over four threads give 3, 3, 2 and 2: the remainder goes to the
            // first threads, one each.
            const int share = connections / threadCount + (t < connections % threadCount ? 1 : 0);
            clients[static_cast<std::size_t>(t)] = std::make_unique<ClientThread>(shared, share);
            open.count_down();
            go.wait();
            clients[static_cast<std::size_t>(t)]->Run();
        });
    }
    open.arrive_and_wait();
    // Stamped after all threads have opened their connections and before any may send, so the time
    // covers requests only.
    shared.start = Clock::now();
    go.count_down();
    for (std::thread& thread : threads)
        thread.join();
    LoadResult result;
    result.seconds = Seconds(shared.start);
    if (atLeastSeconds > 0)
        result.windowSeconds = static_cast<double>(shared.stopped.load()) / 1e9;
    for (const std::unique_ptr<ClientThread>& client : clients) {
        ThreadResult& measured = client->Result();
        result.latencies.insert(result.latencies.end(), measured.latencies.begin(), measured.latencies.end());
        result.keptAliveLatencies.insert(
            result.keptAliveLatencies.end(), measured.keptAliveLatencies.begin(), measured.keptAliveLatencies.end());
        // Answers that came after sending stopped are left out of the window's count but keep
        // their latencies.
        result.inWindow += static_cast<int>(std::count_if(measured.answered.begin(), measured.answered.end(),
            [&result](double at) { return at <= result.windowSeconds; }));
        result.failures += measured.failures;
        // Takes the text of the first thread in order that had a failure, which need not be the
        // earliest in time.
        if (result.firstFailure.empty())
            result.firstFailure = measured.firstFailure;
    }
    return result;
}

} // namespace korvex::bench
