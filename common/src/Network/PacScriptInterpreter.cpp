/*
 * Runs a proxy auto-config script while reading it from left to right, without building a syntax
 * tree. Run finds the entry function and walks its statements, ReadToken cuts the text into tokens
 * behind a look-ahead of one, and Evaluate computes an expression as it reads it, calling
 * built-ins through a table of names. A branch that is not taken is skipped token by token. The
 * text, the position, the pending token and the look-up budget are members shared by these steps
 * and reset by Run, so one instance handles one run at a time. Rejected syntax and arguments throw
 * through Fail.
 */
#include "Network/PacScriptInterpreter.h"

#include <arpa/inet.h>

#include <algorithm>
#include <ctime>

#include "Network/NetworkUseGuard.h"
#include "Network/URI.h"
#include "Diagnostics/exceptions.h"
#include "Library/utils.h"

namespace {

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\r' || c == L'\n' || c == L'\t';
}

bool IsLetter(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// Evaluate handles "." and "||" itself; another operator is looked up by its text in the same
// table as the functions, so one that is missing there throws when it is applied.
bool StartsOperator(wchar_t c)
{
    return c == L'&' || c == L'+' || c == L'-' || c == L'.' || c == L'=' || c == L'|';
}

// Callers rely on this not returning: after a failed check they simply go on, and Apply, for one,
// would then use the end iterator.
[[noreturn]] void Fail(const std::wstring& text)
{
    throw KXException(text);
}

// A missing value reads as empty text. The empty string is static because a reference to it is
// returned.
const std::wstring& TextAt(const PacScriptInterpreter::Arguments& values, size_t index)
{
    static const std::wstring empty;
    return index < values.size() ? values[index].Text() : empty;
}

// A value between two bounds, both included. A first bound above the second wraps
// around when `wrap` is set and matches nothing otherwise.
bool InRange(long long low, long long current, long long high, bool wrap)
{
    if (low <= high)
        return low <= current && current <= high;
    // Here low is above high, so a match lies on either side of the gap: Friday (5) to Monday (1)
    // takes 5, 6, 0 and 1 and leaves out 2 to 4.
    return wrap && (current >= low || current <= high);
}

// Ranges of (hour, minute[, second]): a start that is not before the end wraps.
bool InClockRange(long long start, long long current, long long end)
{
    if (start < end)
        return start <= current && current <= end;
    // Equal bounds also come here and match the whole day, unlike in InRange, where they match one
    // value. For 2230 to 615, the time 2300 passes the first test, 500 the second, and 1200
    // neither.
    return current >= start || current <= end;
}

int Bounded(const PacValue& value, int low, int high, const wchar_t* error)
{
    // A result of -1 lies below each lower bound used here (0 or 1), so it is rejected like a
    // number out of range.
    const int number = value.ToInt(-1);
    if (number < low || number > high)
        Fail(error + value.Text());
    return number;
}

// 24 is accepted so that a range can end at midnight, although the current hour is at most 23.
int Hour(const PacValue& value)
{
    return Bounded(value, 0, 24, L"Invalid hour value: ");
}

int MinuteOrSecond(const PacValue& value)
{
    return Bounded(value, 0, 59, L"Invalid minute or second value: ");
}

int Day(const PacValue& value)
{
    return Bounded(value, 1, 31, L"Invalid day value: ");
}

// Returned as long long because DateRange multiplies it by up to 10000, which could overflow an
// int.
long long Year(const PacValue& value)
{
    const int year = value.ToInt(-1);
    if (year < 1000)
        Fail(L"Invalid year value: " + value.Text());
    return year;
}

int IndexOfName(const std::wstring& text, const wchar_t* const* names, int count)
{
    for (int i = 0; i < count; ++i) {
        if (text == names[i])
            return i;
    }
    return -1;
}

// Counts from 0 for JAN, as tm_mon does, so the two compare directly. The names must be in upper
// case.
int Month(const PacValue& value)
{
    static const wchar_t* const kMonths[] = {
        L"JAN", L"FEB", L"MAR", L"APR", L"MAY", L"JUN", L"JUL", L"AUG", L"SEP", L"OCT", L"NOV", L"DEC"};
    const int month = IndexOfName(value.Text(), kMonths, 12);
    if (month < 0)
        Fail(L"Invalid month value: " + value.Text());
    return month;
}

// Counts from 0 for SUN, as tm_wday does. An unknown name gives -1 rather than an exception, so
// that WeekdayRange can say which argument was wrong.
int Weekday(const std::wstring& text)
{
    static const wchar_t* const kDays[] = {L"SUN", L"MON", L"TUE", L"WED", L"THU", L"FRI", L"SAT"};
    return IndexOfName(text, kDays, 7);
}

// Drops a last value "GMT" and tells whether there was one.
bool TakeGmt(PacScriptInterpreter::Arguments& values)
{
    // The empty test comes first because back() needs an element.
    if (values.empty() || values.back().Text() != L"GMT")
        return false;
    values.pop_back();
    return true;
}

std::string ServerPart(const std::wstring& text)
{
    return URI(text).SerializeServerPart();
}

bool IsIPv4Loopback(const Network::NetAddress& address)
{
    return address.GetType() == Network::NetAddress::EIPv4 && address.GetAddressBytes()[0] == 127;
}

std::wstring DottedIPv4(const Network::NetAddress& address)
{
    return Network::NetAddress(address.GetAddressBytes(), Network::NetAddress::EIPv4, 0).ToWString();
}

// The pointer refers into the caller's vector, so the caller must keep that vector in a variable
// for as long as it uses the result.
const Network::NetAddress* FirstIPv4(const std::vector<Network::NetAddress>& addresses)
{
    for (const Network::NetAddress& address : addresses) {
        if (address.GetType() == Network::NetAddress::EIPv4)
            return &address;
    }
    return nullptr;
}

} // namespace

// Built once, on first use. Operators stand beside functions because Apply finds both by name; a
// new built-in needs an entry here to be callable from a script.
const std::map<std::wstring, PacScriptInterpreter::Function>& PacScriptInterpreter::BuiltIns()
{
    static const std::map<std::wstring, Function> table = {
        {L"substring", &PacScriptInterpreter::Substring},
        {L"+", &PacScriptInterpreter::Add},
        {L"==", &PacScriptInterpreter::Equals},
        {L"shExpMatch", &PacScriptInterpreter::ShExpMatch},
        {L"isInNet", &PacScriptInterpreter::IsInNet},
        {L"isPlainHostName", &PacScriptInterpreter::IsPlainHostName},
        {L"dnsDomainIs", &PacScriptInterpreter::DnsDomainIs},
        {L"localHostOrDomainIs", &PacScriptInterpreter::LocalHostOrDomainIs},
        {L"isResolvable", &PacScriptInterpreter::IsResolvable},
        {L"dnsResolve", &PacScriptInterpreter::DnsResolve},
        {L"myIpAddress", &PacScriptInterpreter::MyIpAddress},
        {L"dnsDomainLevels", &PacScriptInterpreter::DnsDomainLevels},
        {L"weekdayRange", &PacScriptInterpreter::WeekdayRange},
        {L"dateRange", &PacScriptInterpreter::DateRange},
        {L"timeRange", &PacScriptInterpreter::TimeRange},
    };
    return table;
}

PacScriptInterpreter::PacScriptInterpreter(PacEnvironment environment)
    : m_functions(BuiltIns()), m_environment(std::move(environment))
{
}

PacScriptInterpreter::~PacScriptInterpreter() = default;

// ---- lexer ----

void PacScriptInterpreter::SkipPast(const wchar_t* terminator)
{
    // The search starts at the current position and ends just behind the terminator, so the
    // position never moves back.
    const size_t found = m_script.find(terminator, m_position);
    if (found == std::wstring::npos)
        Fail(L"Illegal script structure");
    m_position = found + std::char_traits<wchar_t>::length(terminator);
}

void PacScriptInterpreter::SkipWhiteSpace()
{
    const size_t size = m_script.size();
    // Loops because blanks and further comments may follow a comment. It stops at a '/' that opens
    // no comment and leaves it for ReadToken.
    for (;;) {
        while (m_position < size && IsBlank(m_script[m_position]))
            ++m_position;
        // Checks that a second character exists before it is read below.
        if (m_position + 1 >= size || m_script[m_position] != L'/')
            return;
        const wchar_t next = m_script[m_position + 1];
        if (next == L'/')
            SkipPast(L"\n");
        else if (next == L'*')
            SkipPast(L"*/");
        else
            return;
    }
}

void PacScriptInterpreter::ReadToken(Token& token)
{
    SkipWhiteSpace();
    // The token may still hold old text or have been moved from, and punctuation sets only the
    // kind.
    token.text.clear();
    const size_t size = m_script.size();
    // The position stays at the end, so further reads keep giving EEnd.
    if (m_position >= size) {
        token.kind = EEnd;
        return;
    }
    const wchar_t first = m_script[m_position++];
    switch (first) {
    case L'(': token.kind = EOpenParen; return;
    case L')': token.kind = ECloseParen; return;
    case L'{': token.kind = EOpenBrace; return;
    case L'}': token.kind = ECloseBrace; return;
    case L';': token.kind = ESemicolon; return;
    case L',': token.kind = EComma; return;
    default: break;
    }
    // The first character is already consumed, so words and operators are copied from start - 1:
    // for "==" at 10, start is 11, the position ends at 12, and 12 - 11 + 1 gives 2 characters.
    const size_t start = m_position;
    if (first == L'"' || first == L'\'') {
        // A literal runs to the next quote of the same kind, so "it's" is one token. A backslash
        // has no special meaning, and without a closing quote the literal runs to the end of the
        // script.
        const size_t close = m_script.find(first, start);
        const size_t end = close == std::wstring::npos ? size : close;
        token.text.assign(m_script, start, end - start);
        m_position = close == std::wstring::npos ? size : close + 1;
        token.kind = EQuoted;
        return;
    }
    if (IsLetter(first)) {
        // Digits, '-' and '_' may continue a word but not begin one.
        while (m_position < size) {
            const wchar_t c = m_script[m_position];
            if (!IsLetter(c) && !IsDigit(c) && c != L'-' && c != L'_')
                break;
            ++m_position;
        }
        token.text.assign(m_script, start - 1, m_position - start + 1);
        token.kind = EWord;
        return;
    }
    if (StartsOperator(first)) {
        while (m_position < size) {
            const wchar_t c = m_script[m_position];
            if (c == L' ' || c == L'"' || c == L'\'' || IsLetter(c) || IsDigit(c) || c == L'_')
                break;
            ++m_position;
        }
        token.text.assign(m_script, start - 1, m_position - start + 1);
        token.kind = EOperator;
        return;
    }
    // Any other first character ends the run here instead of being skipped.
    Fail(L"Too complex script");
}

// Reads ahead without consuming: repeated calls give the same token until ConsumeToken takes it.
// The reference is to m_pending, whose content changes with the next consume and read.
const PacScriptInterpreter::Token& PacScriptInterpreter::NextToken()
{
    if (!m_hasPending) {
        ReadToken(m_pending);
        m_hasPending = true;
    }
    return m_pending;
}

PacScriptInterpreter::Token PacScriptInterpreter::ConsumeToken()
{
    // Fills m_pending if nothing was read ahead, so the move below hands out a current token.
    NextToken();
    m_hasPending = false;
    return std::move(m_pending);
}

PacScriptInterpreter::Token PacScriptInterpreter::ExpectToken(int kind)
{
    Token token = ConsumeToken();
    if (token.kind != kind)
        Fail(L"Unexpected syntax");
    return token;
}

// ---- statements ----

void PacScriptInterpreter::SkipStatement()
{
    // A braced block is skipped by counting braces: "{ { } }" goes 1, 2, 1, 0 and stops behind the
    // outer brace. Braces inside quotes or comments do not count, as the lexer never returns them
    // as brace tokens.
    const Token first = ConsumeToken();
    if (first.kind == EOpenBrace) {
        int depth = 1;
        while (depth > 0) {
            const Token token = ConsumeToken();
            if (token.kind == EEnd)
                return;
            if (token.kind == EOpenBrace)
                ++depth;
            else if (token.kind == ECloseBrace)
                --depth;
        }
        return;
    }
    // An unbraced branch: skipped up to and including ';', or up to the end or
    // the next word (which the statement loop then reads).
    if (first.kind == ESemicolon || first.kind == EEnd)
        return;
    for (;;) {
        const Token& token = NextToken();
        if (token.kind == EEnd || token.kind == EWord)
            return;
        // Copied first, because the reference is to m_pending, which ConsumeToken moves from.
        const int kind = token.kind;
        ConsumeToken();
        if (kind == ESemicolon)
            return;
    }
}

std::wstring PacScriptInterpreter::Run(const std::wstring& script, const std::wstring& url, const std::wstring& host)
{
    // An earlier run may have ended by an exception at any point, so a leftover token, old
    // look-ups and a used budget are all cleared before the first read.
    m_variables.clear();
    m_lookedUp.clear();
    m_lookups = 0;
    m_lookupTime = {};
    m_hasPending = false;

    static const std::wstring kEntry = L"FindProxyForURL";
    const size_t entry = script.find(kEntry);
    if (entry == std::wstring::npos)
        Fail(L"Illegal script structure");
    // Only the text behind the entry name is kept, so nothing before it is read or run.
    m_script.assign(script, entry + kEntry.size());
    m_position = 0;

    ExpectToken(EOpenParen);
    const std::wstring urlName = ExpectToken(EWord).text;
    ExpectToken(EComma);
    const std::wstring hostName = ExpectToken(EWord).text;
    ExpectToken(ECloseParen);
    ExpectToken(EOpenBrace);
    // The script chooses its own parameter names; they are the only variables set here.
    m_variables[urlName] = PacValue(url);
    m_variables[hostName] = PacValue(host);

    for (;;) {
        const Token token = ConsumeToken();
        // The end was reached without a return, which gives an empty result.
        if (token.kind == EEnd)
            return std::wstring();
        // Braces and semicolons are passed over, so the body of a taken branch runs in this same
        // loop without a nested call.
        if (token.kind != EWord)
            continue;
        if (token.text == L"if") {
            ExpectToken(EOpenParen);
            const PacValue condition = Evaluate(0);
            ExpectToken(ECloseParen);
            // The taken branch is simply what the loop reads next.
            if (condition.IsTrue())
                continue;
            SkipStatement();
            // With the branch skipped, a following "else" is dropped so that its statement runs.
            // In if (c) return "X"; else return "Y"; a false c skips up to the first semicolon,
            // drops "else" and returns "Y".
            const Token& next = NextToken();
            if (next.kind == EWord && next.text == L"else")
                ConsumeToken();
        } else if (token.text == L"return") {
            return Evaluate(0).Text();
        } else if (token.text == L"else") {
            // An "else" met here follows a branch that was taken, since the false case above
            // consumes its own.
            SkipStatement();
        } else {
            Fail(L"Too complex script");
        }
    }
}

// ---- expressions ----

PacValue PacScriptInterpreter::Apply(const std::wstring& name, const Arguments& values)
{
    const auto found = m_functions.find(name);
    if (found == m_functions.end())
        Fail(L"Undefined function " + name);
    return (this->*found->second)(values);
}

// Collects values until the expression ends and keeps at most one operation waiting for them.
// There is no operator precedence, so grouping comes from parentheses: ("a" + "b") + "c" computes
// "ab" one level down and then joins it with "c".
PacValue PacScriptInterpreter::Evaluate(int depth)
{
    // Each opening parenthesis used for grouping recurses, so the limit bounds the stack that a
    // script can use.
    if (depth >= kMaxNesting)
        Fail(L"Too complex script");
    Arguments values;
    std::wstring operation;
    bool hasOperation = false;
    bool callOpen = false;

    for (;;) {
        // With no call open, the ')' belongs to the caller, which expects it, so it is only looked
        // at. With a call open, it is consumed and applies the function below.
        if (NextToken().kind == ECloseParen && !callOpen)
            break;
        Token token = ConsumeToken();
        if (token.kind == EEnd || token.kind == ESemicolon)
            break;
        switch (token.kind) {
        case EOpenParen:
            values.push_back(Evaluate(depth + 1));
            ExpectToken(ECloseParen);
            break;
        case EQuoted:
            values.emplace_back(std::move(token.text));
            break;
        case EWord: {
            // Variables come first, so a parameter named like a built-in hides it.
            const auto variable = m_variables.find(token.text);
            if (variable != m_variables.end()) {
                values.push_back(variable->second);
                break;
            }
            // A word that is no variable must be a function name with its '(' next.
            if (NextToken().kind != EOpenParen)
                Fail(L"Undefined variable " + token.text);
            ConsumeToken();
            operation = std::move(token.text);
            hasOperation = true;
            callOpen = true;
            break;
        }
        case ECloseParen: {
            // The call's result becomes the only value, ready to be an operand: in
            // dnsDomainLevels(host) == "2" the list goes from {host} to {"2"} to {"2", "2"} for
            // the host a.b.c.
            PacValue result = Apply(operation, values);
            values.clear();
            values.push_back(std::move(result));
            operation.clear();
            hasOperation = false;
            callOpen = false;
            break;
        }
        case EOperator:
            if (token.text == L".") {
                // The value before the dot stays in the list and becomes the first argument:
                // url.substring("0", "4") calls Substring with {url, "0", "4"}.
                Token name = ConsumeToken();
                if (name.kind != EWord || ConsumeToken().kind != EOpenParen)
                    Fail(L"Unexpected syntax");
                operation = std::move(name.text);
                hasOperation = true;
                callOpen = true;
            } else if (token.text == L"||") {
                // A left side that is not true is dropped, so the right side starts with an empty
                // list and supplies the result.
                if (!values.empty() && !values.front().IsTrue())
                    values.clear();
            } else {
                operation = std::move(token.text);
                hasOperation = true;
            }
            break;
        default:
            break; // ',', '{' and '}'
        }
    }
    // An infix operator is applied only now, when the values on both sides have been collected.
    if (hasOperation)
        return Apply(operation, values);
    // Nothing was read, as in a bare "return;".
    if (values.empty())
        return PacValue::Undefined();
    return values.front();
}

// ---- environment ----

std::vector<Network::NetAddress> PacScriptInterpreter::LookUp(const std::wstring& name)
{
    const std::string narrow = CUtils::WstringToStringUTF8(name);
    unsigned char bytes[4];
    // A dotted IPv4 address, such as the masks given to isInNet, needs no resolver and uses none
    // of the budget.
    if (inet_pton(AF_INET, narrow.c_str(), bytes) == 1)
        return {Network::NetAddress(bytes, Network::NetAddress::EIPv4, 0)};
    // Checked before the budget, so a name that was already looked up still answers when the
    // budget is spent. Names without addresses are remembered too.
    const auto known = m_lookedUp.find(name);
    if (known != m_lookedUp.end())
        return known->second;
    // The time is tested only before a look-up starts; one begun just under the limit still runs
    // to its end. With a maximum of 32, the 33rd new name throws.
    if (m_lookups >= m_environment.maxLookups || m_lookupTime >= m_environment.lookupTime)
        Fail(L"Too many name look-ups");
    ++m_lookups;
    Network::NetworkUseGuard guard;
    // The steady clock is not affected by changes to the system time, so the measured time cannot
    // go backwards.
    const auto started = std::chrono::steady_clock::now();
    std::vector<Network::NetAddress> addresses = m_environment.lookup ? m_environment.lookup(narrow)
                                                                      : std::vector<Network::NetAddress>();
    m_lookupTime += std::chrono::steady_clock::now() - started;
    m_lookedUp[name] = addresses;
    return addresses;
}

struct tm PacScriptInterpreter::Now(bool utc) const
{
    // An environment without a clock falls back to the system's, since calling an empty
    // std::function would throw.
    const auto now = m_environment.now ? m_environment.now() : std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    struct tm parts {};
    // The _r forms fill the local struct instead of a static buffer shared between threads.
    if (utc)
        gmtime_r(&seconds, &parts);
    else
        localtime_r(&seconds, &parts);
    return parts;
}

// ---- built-ins ----

PacValue PacScriptInterpreter::Substring(const Arguments& values)
{
    if (values.size() < 2)
        Fail(L"Too few arguments to substring method");
    const std::wstring& text = values[0].Text();
    const int start = values[1].ToInt(-1);
    // A start equal to the length is allowed and gives empty text; beyond it, substr would throw
    // an exception of its own.
    if (start < 0 || static_cast<size_t>(start) > text.size())
        Fail(L"invalid string position");
    size_t count = std::wstring::npos;
    if (values.size() >= 3) {
        const int length = values[2].ToInt(-1);
        if (length >= 0)
            count = static_cast<size_t>(length);
    }
    return PacValue(text.substr(static_cast<size_t>(start), count));
}

PacValue PacScriptInterpreter::Add(const Arguments& values)
{
    if (values.size() != 2)
        Fail(L"Incorrect arguments to concat (add) method");
    // Two integers are added, anything else is joined as text. The sum is formed in long long
    // because two ints can exceed the int range, as 2000000000 + 2000000000 does.
    if (values[0].IsInteger() && values[1].IsInteger())
        return PacValue(std::to_wstring(static_cast<long long>(values[0].ToInt(0)) + values[1].ToInt(0)));
    return PacValue(values[0].Text() + values[1].Text());
}

PacValue PacScriptInterpreter::Equals(const Arguments& values)
{
    if (values.size() != 2)
        Fail(L"Incorrect arguments to equals method");
    return PacValue::FromBool(values[0].Text() == values[1].Text());
}

PacValue PacScriptInterpreter::ShExpMatch(const Arguments& values)
{
    if (values.size() != 2)
        Fail(L"Incorrect arguments to shExpMatch method");
    // The script passes the text first and the pattern second; WildcardMatch gets them the other
    // way round.
    return PacValue::FromBool(CUtils::WildcardMatch(values[1].Text(), values[0].Text()));
}

PacValue PacScriptInterpreter::IsInNet(const Arguments& values)
{
    if (values.size() != 3)
        Fail(L"Incorrect arguments to isInNet method");
    // Each result is kept in a variable because FirstIPv4 returns pointers into it. All three
    // names go through LookUp, so any that is not a dotted address can use up budget.
    const std::vector<Network::NetAddress> host = LookUp(values[0].Text());
    const std::vector<Network::NetAddress> pattern = LookUp(values[1].Text());
    const std::vector<Network::NetAddress> mask = LookUp(values[2].Text());
    // A host without any address passes this test and ends as false below; one with only IPv6
    // addresses throws.
    if (!host.empty() && FirstIPv4(host) == nullptr)
        Fail(L"Only IPv4 supported");
    const Network::NetAddress* network = FirstIPv4(pattern);
    const Network::NetAddress* bits = FirstIPv4(mask);
    if (network == nullptr || bits == nullptr)
        return PacValue::FromBool(false);
    for (const Network::NetAddress& address : host) {
        if (address.GetType() != Network::NetAddress::EIPv4)
            continue;
        bool agrees = true;
        for (int i = 0; i < 4 && agrees; ++i) {
            const unsigned char m = bits->GetAddressBytes()[i];
            agrees = (address.GetAddressBytes()[i] & m) == (network->GetAddressBytes()[i] & m);
        }
        if (agrees)
            return PacValue::FromBool(true);
    }
    return PacValue::FromBool(false);
}

PacValue PacScriptInterpreter::IsPlainHostName(const Arguments& values)
{
    if (values.empty())
        Fail(L"Missing host argument");
    const std::wstring& host = values[0].Text();
    // An empty host does not count as a plain name.
    return PacValue::FromBool(!host.empty() && host.find(L'.') == std::wstring::npos);
}

PacValue PacScriptInterpreter::DnsDomainIs(const Arguments& values)
{
    if (values.size() < 2)
        Fail(L"Missing host and domain argument");
    // Both values are reduced to their server part before the suffix test, so they are compared in
    // the same form.
    return PacValue::FromBool(ServerPart(values[0].Text()).ends_with(ServerPart(values[1].Text())));
}

PacValue PacScriptInterpreter::LocalHostOrDomainIs(const Arguments& values)
{
    if (values.size() < 2)
        Fail(L"Missing host and domain argument");
    return PacValue::FromBool(ServerPart(values[1].Text()).starts_with(ServerPart(values[0].Text())));
}

PacValue PacScriptInterpreter::IsResolvable(const Arguments& values)
{
    // Shares DnsResolve's rule, so a name with only IPv6 addresses yields Null there and an IPv4
    // address is what counts.
    return PacValue::FromBool(DnsResolve(values).IsTrue());
}

PacValue PacScriptInterpreter::DnsResolve(const Arguments& values)
{
    if (values.empty())
        Fail(L"Missing host argument");
    const std::vector<Network::NetAddress> addresses = LookUp(values[0].Text());
    const Network::NetAddress* first = FirstIPv4(addresses);
    if (first == nullptr)
        return PacValue::Null();
    return PacValue(DottedIPv4(*first));
}

PacValue PacScriptInterpreter::MyIpAddress(const Arguments&)
{
    // The loopback address says nothing about where the machine is, so the first
    // other IPv4 address answers.
    const std::vector<Network::NetAddress> local =
        m_environment.localAddresses ? m_environment.localAddresses() : std::vector<Network::NetAddress>();
    for (const Network::NetAddress& address : local) {
        if (address.GetType() == Network::NetAddress::EIPv4 && !IsIPv4Loopback(address))
            return PacValue(DottedIPv4(address));
    }
    // The loopback address is the answer only when no other IPv4 address is left.
    return PacValue(L"127.0.0.1");
}

PacValue PacScriptInterpreter::DnsDomainLevels(const Arguments& values)
{
    if (values.empty())
        Fail(L"Missing host argument");
    const std::wstring& host = values[0].Text();
    return PacValue(std::to_wstring(std::count(host.begin(), host.end(), L'.')));
}

PacValue PacScriptInterpreter::WeekdayRange(const Arguments& values)
{
    const int first = Weekday(TextAt(values, 0));
    if (first < 0)
        Fail(L"wd1 has invalid value of " + TextAt(values, 0));
    // A single day becomes a range from that day to itself.
    int second = first;
    if (values.size() >= 2 && values[1].IsTrue()) {
        second = Weekday(values[1].Text());
        if (second < 0)
            Fail(L"wd2 has invalid value of " + values[1].Text());
    }
    const bool utc = values.size() >= 3 && values[2].Text() == L"GMT";
    // The range may run over the weekend, as in FRI to MON.
    return PacValue::FromBool(InRange(first, Now(utc).tm_wday, second, true));
}

PacValue PacScriptInterpreter::TimeRange(const Arguments& given)
{
    // Copied because TakeGmt removes the last value, which must happen before the values are
    // counted.
    Arguments values = given;
    const bool utc = TakeGmt(values);
    // Values beyond the sixth are ignored.
    const size_t count = std::min<size_t>(values.size(), 6);
    const struct tm now = Now(utc);
    switch (count) {
    case 1:
        return PacValue::FromBool(now.tm_hour == Hour(values[0]));
    // Whole hours, both included: 22 to 6 holds from 22:00 until 6:59.
    case 2: {
        const int from = Hour(values[0]);
        const int to = Hour(values[1]);
        return PacValue::FromBool(InRange(from, now.tm_hour, to, true));
    }
    case 4: {
        // Hour and minute are packed into one number that sorts like the time, 8:30 becoming 830.
        // Minutes stay below 100, so they never run into the hours.
        const long long from = Hour(values[0]) * 100LL + MinuteOrSecond(values[1]);
        const long long to = Hour(values[2]) * 100LL + MinuteOrSecond(values[3]);
        return PacValue::FromBool(InClockRange(from, now.tm_hour * 100LL + now.tm_min, to));
    }
    case 6: {
        // The same packing with seconds: 22:30:05 becomes 223005.
        const long long from = Hour(values[0]) * 10000LL + MinuteOrSecond(values[1]) * 100LL + MinuteOrSecond(values[2]);
        const long long to = Hour(values[3]) * 10000LL + MinuteOrSecond(values[4]) * 100LL + MinuteOrSecond(values[5]);
        return PacValue::FromBool(InClockRange(from, now.tm_hour * 10000LL + now.tm_min * 100LL + now.tm_sec, to));
    }
    default:
        return PacValue::FromBool(false); // no value, or three or five
    }
}

PacValue PacScriptInterpreter::DateRange(const Arguments& given)
{
    Arguments values = given;
    const bool utc = TakeGmt(values);
    const size_t count = std::min<size_t>(values.size(), 6);
    const struct tm now = Now(utc);
    const long long year = now.tm_year + 1900LL;
    switch (count) {
    case 1:
    case 2: {
        const PacValue& first = values[0];
        // With one value this is the first again, so the range covers just that day, month or
        // year.
        const PacValue& second = values[count - 1];
        // No day is above 31, so a larger number is read as a year. The second value must be of
        // the same kind as the first, or its reader throws.
        if (first.IsInteger() && first.ToInt(-1) > 31) {
            const long long from = Year(first);
            return PacValue::FromBool(InRange(from, year, Year(second), false));
        }
        if (first.IsInteger()) {
            const int from = Day(first);
            // Days and months recur, so their ranges wrap: NOV to FEB is 10 to 1 and takes in
            // December (11) and January (0). Years do not wrap.
            return PacValue::FromBool(InRange(from, now.tm_mday, Day(second), true));
        }
        const int from = Month(first);
        return PacValue::FromBool(InRange(from, now.tm_mon, Month(second), true));
    }
    case 4:
        // A leading number means day and month pairs, which recur each year and wrap: 15 DEC to 10
        // JAN is 1115 to 10, and 25 DEC (1125) lies inside.
        if (values[0].IsInteger()) {
            const long long from = Month(values[1]) * 100LL + Day(values[0]);
            const long long to = Month(values[3]) * 100LL + Day(values[2]);
            return PacValue::FromBool(InRange(from, now.tm_mon * 100LL + now.tm_mday, to, true));
        } else {
            // Month and year pairs name fixed points in time, JUN 1995 becoming 199505, so a start
            // after the end matches nothing.
            const long long from = Year(values[1]) * 100 + Month(values[0]);
            const long long to = Year(values[3]) * 100 + Month(values[2]);
            return PacValue::FromBool(InRange(from, year * 100 + now.tm_mon, to, false));
        }
    case 6: {
        // Year, month and day are packed in order of weight, so 24 DEC 1995 becomes 19951124 with
        // months counted from 0; the current date below is packed the same way.
        const long long from = Year(values[2]) * 10000 + Month(values[1]) * 100LL + Day(values[0]);
        const long long to = Year(values[5]) * 10000 + Month(values[4]) * 100LL + Day(values[3]);
        return PacValue::FromBool(InRange(from, year * 10000 + now.tm_mon * 100LL + now.tm_mday, to, false));
    }
    default:
        return PacValue::FromBool(false); // no value, or three or five
    }
}
