#pragma once
// The interpreter of proxy auto-config scripts. It is not a JavaScript engine: it
// finds the function "FindProxyForURL" in the script, binds its two parameters to
// the request's URL and host and runs the body statement by statement until a
// "return" yields the answer (for example "PROXY gate:8080; DIRECT").
//
// The language: values are texts; there are no number literals, no variables
// besides the two parameters, no loops, assignments or further functions. A
// statement is "if (condition) ... [else ...]" or "return expression". An
// expression is evaluated by collecting values and applying the last named
// operation to all of them, not by operator precedence. The predefined functions
// of the auto-config format are built in.
//
// Every script error throws KXException. A new interpreter is made for each run.
#include <map>
#include <string>
#include <vector>

#include "Library/DLLExport.h"
#include "Network/PacEnvironment.h"
#include "Network/PacValue.h"

struct tm;

class DLLExport PacScriptInterpreter {
public:
    using Arguments = std::vector<PacValue>;
    using Function = PacValue (PacScriptInterpreter::*)(const Arguments&);

    enum TokenKind : int {
        EEnd = -1,
        EOpenParen = 1,
        ECloseParen = 2,
        EOpenBrace = 3,
        ECloseBrace = 4,
        ESemicolon = 5,
        EQuoted = 6,
        EWord = 7,
        EComma = 8,
        EOperator = 9,
    };

    // Parenthesised sub-expressions nest at most this deep ("Too complex script").
    static constexpr int kMaxNesting = 64;

    explicit PacScriptInterpreter(PacEnvironment environment = PacEnvironment::System());
    ~PacScriptInterpreter();
    PacScriptInterpreter(const PacScriptInterpreter&) = delete;
    PacScriptInterpreter& operator=(const PacScriptInterpreter&) = delete;

    // The answer of "FindProxyForURL"; empty when the body ends without a "return".
    std::wstring Run(const std::wstring& script, const std::wstring& url, const std::wstring& host);

private:
    struct Token {
        std::wstring text;
        int kind = EEnd;
    };

    // Lexer over the private copy of the script.
    const Token& NextToken();
    Token ConsumeToken();
    Token ExpectToken(int kind);
    void ReadToken(Token& token);
    void SkipWhiteSpace();
    void SkipPast(const wchar_t* terminator);
    void SkipStatement();
    PacValue Evaluate(int depth);
    PacValue Apply(const std::wstring& name, const Arguments& values);

    // Name look-ups within the run's budget; a dotted IPv4 address is taken as it is.
    std::vector<Network::NetAddress> LookUp(const std::wstring& name);
    struct tm Now(bool utc) const;

    // Built-ins.
    PacValue Substring(const Arguments& values);
    PacValue Add(const Arguments& values);
    PacValue Equals(const Arguments& values);
    PacValue ShExpMatch(const Arguments& values);
    PacValue IsInNet(const Arguments& values);
    PacValue IsPlainHostName(const Arguments& values);
    PacValue DnsDomainIs(const Arguments& values);
    PacValue LocalHostOrDomainIs(const Arguments& values);
    PacValue IsResolvable(const Arguments& values);
    PacValue DnsResolve(const Arguments& values);
    PacValue MyIpAddress(const Arguments& values);
    PacValue DnsDomainLevels(const Arguments& values);
    PacValue WeekdayRange(const Arguments& values);
    PacValue DateRange(const Arguments& values);
    PacValue TimeRange(const Arguments& values);

    static const std::map<std::wstring, Function>& BuiltIns();

    std::map<std::wstring, PacValue> m_variables;
    const std::map<std::wstring, Function>& m_functions;
    PacEnvironment m_environment;

    std::wstring m_script;
    size_t m_position = 0;
    Token m_pending;
    bool m_hasPending = false;

    std::map<std::wstring, std::vector<Network::NetAddress>> m_lookedUp;
    int m_lookups = 0;
    std::chrono::steady_clock::duration m_lookupTime{};
};
