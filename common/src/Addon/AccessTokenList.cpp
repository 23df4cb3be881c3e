/*
 * Issues the web API's access tokens and decides which requests are admitted. A loopback client
 * with the active token passes at once and leaves no trace; any other request is recorded by
 * Observe and passed to LogDecision, whether it is admitted in test mode or refused. The issued
 * and the observed records share one mutex, which each method takes for itself, so no method may
 * call another of them while holding it.
 */
#include "Addon/AccessTokenList.h"

#include <algorithm>

#include "Config/KXLogger.h"
#include "Library/utils.h"
#include "MTUtils/LockedSection.h"

namespace {

// Equal texts, taking the same time whatever the position of the first
// difference, so that a client cannot guess a token byte by byte.
bool SameInConstantTime(const std::string& left, const std::string& right)
{
    // Ends at once for unequal lengths; the loop below relies on equal ones when it indexes
    // `right`.
    if (left.size() != right.size())
        return false;
    // Collects the differing bits of all positions: 'a' against 'c' leaves 0x02, and no later
    // equal pair can clear it.
    unsigned char difference = 0;
    for (std::size_t i = 0; i < left.size(); ++i)
        difference |= static_cast<unsigned char>(left[i] ^ right[i]);
    return difference == 0;
}

int ObservedKind(bool admitted, bool withToken)
{
    if (admitted)
        return withToken ? AccessTokenRecord::AdmittedFromAddress : AccessTokenRecord::AdmittedFromAny;
    return withToken ? AccessTokenRecord::RefusedFromAddress : AccessTokenRecord::Refused;
}

// The client's address is judged before its token, because a client outside loopback is refused
// whatever token it sends.
const char* Outcome(bool admitted, bool loopback, bool withToken)
{
    if (admitted)
        return "admitted without token in test mode";
    if (!loopback)
        return "refused: not a loopback client";
    return withToken ? "refused: not the issued token" : "refused: no token";
}

// The path as a log line shows it: on one line, and cut when it is long.
std::string PathForLog(const std::wstring& localPart)
{
    // The limit counts wide characters before conversion and escaping, so the logged text can be
    // longer than it.
    if (localPart.size() <= AccessTokenList::MaxLoggedPathLength)
        return CUtils::EscapeControlCharacters(CUtils::WstringToStringUTF8(localPart), false);
    const std::wstring kept = localPart.substr(0, AccessTokenList::MaxLoggedPathLength);
    return CUtils::EscapeControlCharacters(CUtils::WstringToStringUTF8(kept), false) + "... ("
        + std::to_string(localPart.size()) + " characters)";
}

} // namespace

std::string AccessTokenList::Issue()
{
    std::string token = CUtils::GetRandomASCIIString(TokenLength, TokenAlphabetSize);
    MTUtils::LockedSection lock(m_mutex);
    // Issuing a token retires all earlier ones, but their records stay in the list for
    // IssuedRecords. The new record is added after the loop, so it is not switched off with them.
    for (AccessTokenRecord& record : m_issued)
        record.active = false;
    AccessTokenRecord record;
    record.token = token;
    m_issued.push_back(record);
    return token;
}

bool AccessTokenList::Admit(const std::string& token, const Network::NetAddress& remote, const std::wstring& localPart,
    bool testMode)
{
    const bool loopback = IsLoopback(remote);
    if (loopback && !token.empty() && MatchesActiveToken(token))
        return true;
    // Test mode excuses a missing token, not a wrong one, and never on BridgeRoute, which needs
    // the active token in every mode.
    const bool admitted = loopback && token.empty() && testMode && localPart != BridgeRoute;
    // Recorded before logging, so a refusal whose log line is held back still appears among the
    // observed records.
    Observe(token, remote, admitted);
    LogDecision(remote, localPart, admitted, loopback, !token.empty());
    return admitted;
}

void AccessTokenList::LogDecision(const Network::NetAddress& remote, const std::wstring& localPart, bool admitted,
    bool loopback, bool withToken)
{
    long long leftOut = 0;
    // Only refusals draw on the line budget; an admitted request skips the call and is always
    // logged. `leftOut` brings back the number of refusals to mention in this line.
    if (!admitted && !m_refusalLines.Take(Platform::LogLineBudget::Clock::now(), leftOut))
        return;
    const std::string path = PathForLog(localPart);
    const char* outcome = Outcome(admitted, loopback, withToken);
    if (leftOut == 0)
        KX_LOG(!admitted, "Web API request from {0} to {1}: {2}", remote.ToString(), path, outcome);
    else
        KX_LOG(true, "Web API request from {0} to {1}: {2} ({3} refusals before it not logged)", remote.ToString(), path,
            outcome, std::to_string(leftOut));
}

// Returns a copy made under the lock, so the caller can go through it while other tokens are being
// issued.
std::vector<AccessTokenRecord> AccessTokenList::IssuedRecords()
{
    MTUtils::LockedSection lock(m_mutex);
    return m_issued;
}

std::vector<AccessTokenRecord> AccessTokenList::ObservedRecords()
{
    MTUtils::LockedSection lock(m_mutex);
    return {m_observed.begin(), m_observed.end()};
}

// For IPv4 any address whose first byte is 127 counts, not just the usual one. For IPv6 it is the
// loopback address itself, or an IPv4 address mapped into IPv6, whose own first byte then stands
// at index 12.
bool AccessTokenList::IsLoopback(const Network::NetAddress& address)
{
    const unsigned char* bytes = address.GetAddressBytes();
    if (address.GetType() == Network::NetAddress::EIPv4)
        return bytes[0] == 127;
    if (address.GetType() != Network::NetAddress::EIPv6)
        return false;
    static const unsigned char loopback6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    static const unsigned char mappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    if (std::equal(bytes, bytes + 16, loopback6))
        return true;
    return std::equal(bytes, bytes + 12, mappedPrefix) && bytes[12] == 127;
}

bool AccessTokenList::MatchesActiveToken(const std::string& token)
{
    MTUtils::LockedSection lock(m_mutex);
    bool matches = false;
    // Every record is compared, so that the time taken says nothing either.
    for (const AccessTokenRecord& record : m_issued)
        matches |= record.active && SameInConstantTime(record.token, token);
    return matches;
}

// The record is filled before the lock is taken, which keeps the locked part short.
void AccessTokenList::Observe(const std::string& token, const Network::NetAddress& remote, bool admitted)
{
    AccessTokenRecord record;
    record.token = token;
    record.remoteAddress = remote;
    record.kind = ObservedKind(admitted, !token.empty());
    record.observed = 1;
    MTUtils::LockedSection lock(m_mutex);
    // Drops the oldest record when the list is full, so a flood of requests cannot make it grow
    // beyond MaxObservedRecords.
    if (m_observed.size() == MaxObservedRecords)
        m_observed.pop_front();
    m_observed.push_back(std::move(record));
}
