#pragma once
// Who may use the add-on's local web API. Every request except a CORS preflight
// must come from a loopback address and carry, in the header
// "X-Korvex-Access-Token", the token issued to the bridge process at its latest
// launch (compared in constant time). While test mode is on, a request without a
// token is admitted too, for that request alone; the bridge command route "cef"
// never is. Any other token is refused, in test mode as well.
//
// Requests admitted otherwise than by the issued token, and refused ones, leave a
// record for the log, at most MaxObservedRecords (the oldest go first); records
// are never consulted and log lines never carry a token. Refusals are logged with
// the path cut to MaxLoggedPathLength characters and at most RefusalLinesPerMinute
// lines a minute, so that clients without a token cannot fill the disk; the next
// refusal logged tells how many were left out.
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "Addon/AccessTokenRecord.h"
#include "Library/DLLExport.h"
#include "MTUtils/Mutex.h"
#include "Platform/LogLineBudget.h"

class DLLExport AccessTokenList {
public:
    static constexpr std::size_t MaxObservedRecords = 256;
    static constexpr int TokenLength = 48;
    // Digits and ASCII letters of both cases.
    static constexpr int TokenAlphabetSize = 62;
    // The local part of the bridge command route.
    static constexpr const wchar_t* BridgeRoute = L"cef";
    static constexpr std::size_t MaxLoggedPathLength = 200;
    static constexpr int RefusalLinesPerMinute = 30;

    // A new token from the secure random source; the previous one no longer admits.
    std::string Issue();
    // Whether the request may be routed; records it unless the issued token admitted it.
    bool Admit(const std::string& token, const Network::NetAddress& remote, const std::wstring& localPart,
        bool testMode);

    std::vector<AccessTokenRecord> IssuedRecords();
    std::vector<AccessTokenRecord> ObservedRecords();

    static bool IsLoopback(const Network::NetAddress& address);

private:
    bool MatchesActiveToken(const std::string& token);
    void Observe(const std::string& token, const Network::NetAddress& remote, bool admitted);
    void LogDecision(const Network::NetAddress& remote, const std::wstring& localPart, bool admitted, bool loopback,
        bool withToken);

    MTUtils::Mutex m_mutex;
    std::vector<AccessTokenRecord> m_issued;
    std::deque<AccessTokenRecord> m_observed;
    Platform::LogLineBudget m_refusalLines { RefusalLinesPerMinute, std::chrono::minutes(1) };
};
