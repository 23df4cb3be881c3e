/*
 * Lets a test play both ends of an HTTP exchange: a loopback server whose replies come from a
 * callback, a credential source fed from a queue, and a fixture whose connectors share one socket
 * factory. Server and authenticator log what they were asked under a mutex and hand out copies, so
 * a test can read the log while requests still run. Time for the factory moves only when the test
 * advances it.
 */
#pragma once
// Shared pieces of the HTTP client tests: a private connection pool with a clock
// the test moves, and connectors that use it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Network/DefaultSocketFactory.h"
#include "Network/HTTPConnector.h"
#include "Network/URI.h"
#include "Network/WebAuthenticator.h"
#include "support/LoopbackPeer.h"

namespace korvex::test {

// Records every request and answers each from a function of the request.
class RecordingPeer {
public:
    using Answer = std::function<std::string(const std::string& request, int index)>;

    explicit RecordingPeer(Answer answer)
        : m_answer(std::move(answer))
        , m_peer([this](PeerConnection& connection) { Serve(connection); })
    {
    }

    std::vector<std::string> Requests()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_requests;
    }
    LoopbackPeer& Peer() { return m_peer; }
    std::string Url(const std::string& path) const { return m_peer.Url(path); }

private:
    void Serve(PeerConnection& connection)
    {
        for (;;) {
            std::string request = connection.ReadMessage();
            if (request.empty())
                return;
            // The index is the request's zero-based position in the log, counted across all
            // connections: the third request gets 2.
            int index = 0;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                index = static_cast<int>(m_requests.size());
                m_requests.push_back(request);
            }
            // Called after the lock is released, so the callback may itself call Requests(), which
            // already includes this request.
            std::string answer = m_answer(request, index);
            // An empty answer stands for a server that hangs up without replying; the request
            // stays in the log.
            if (answer.empty()) {
                connection.Close();
                return;
            }
            connection.Send(answer);
            // An exact, case-sensitive search of the whole answer, body included.
            if (answer.find("Connection: close") != std::string::npos)
                return;
        }
    }

    Answer m_answer;
    std::mutex m_lock;
    std::vector<std::string> m_requests;
    // Declared last, so it is built after the members Serve uses and destroyed before them.
    LoopbackPeer m_peer;
};

inline std::string Ok(const std::string& body = "ok", const std::string& headers = "")
{
    return LoopbackPeer::Response(200, headers, body);
}

inline std::string KeepAliveOk(int seconds, const std::string& body = "ok")
{
    return Ok(body, "Keep-Alive: timeout=" + std::to_string(seconds) + "\r\n");
}

inline std::string RequestLine(const std::string& request)
{
    // Without a line break, find gives npos and the whole text comes back.
    return request.substr(0, request.find("\r\n"));
}

inline bool HasHeaderLine(const std::string& request, const std::string& line)
{
    // The leading line break keeps the request line from matching, and both breaks together rule
    // out partial lines.
    return request.find("\r\n" + line + "\r\n") != std::string::npos;
}


// An authenticator that answers from a queue (nothing when it is empty) and
// records every question.
class ScriptedAuthenticator : public WebAuthenticator {
public:
    struct Question {
        std::wstring resource;
        bool proxyLogin;
        std::wstring realm;
        TLastError lastError;
    };

    void Queue(const std::wstring& userName, const std::wstring& password, int times = 1)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (int i = 0; i < times; ++i)
            m_answers.push_back({userName, password});
    }

    bool GetCredentialsForRealm(const std::wstring& resource, bool proxyLogin, const std::wstring& realm,
        TLastError lastError, std::wstring& userName, std::wstring& password) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Recorded before the queue is checked, so unanswered questions count too; the output
        // strings then stay untouched.
        m_questions.push_back({resource, proxyLogin, realm, lastError});
        if (m_answers.empty())
            return false;
        userName = m_answers.front().first;
        password = m_answers.front().second;
        m_answers.erase(m_answers.begin());
        return true;
    }

    std::vector<Question> Questions()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_questions;
    }

private:
    std::mutex m_lock;
    std::vector<std::pair<std::wstring, std::wstring>> m_answers;
    std::vector<Question> m_questions;
};

inline std::wstring ToWide(const std::string& ascii)
{
    // Widens char by char without decoding, hence ASCII only.
    return std::wstring(ascii.begin(), ascii.end());
}

class ClientFixtureBase {
protected:
    ClientFixtureBase()
        : m_now(1'000'000'000'000)
        , m_factory([this] { return m_now.load(); })
    {
    }

    std::unique_ptr<HTTPConnector> Connector(const std::string& url)
    {
        auto connector = std::make_unique<HTTPConnector>(URI(url), nullptr);
        connector->SetSocketFactory(m_factory);
        return connector;
    }

    // The clock counts microseconds. Widening first keeps large steps from overflowing int: 3000
    // seconds are 3,000,000,000.
    void AdvanceSeconds(int seconds) { m_now += static_cast<int64_t>(seconds) * 1000000; }

    std::atomic<int64_t> m_now;
    DefaultSocketFactory m_factory;
};

} // namespace korvex::test
