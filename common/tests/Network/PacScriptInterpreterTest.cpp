// The auto-config interpreter: one table of script x host x clock x answer, run
// with look-ups, local addresses and the clock of the test.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>

#include "Network/PacScriptInterpreter.h"
#include "Diagnostics/exceptions.h"
#include "Library/utils.h"

namespace {

using Clock = std::chrono::system_clock;

// In a look-up result the port stays 0; in a list of local addresses it carries the prefix length,
// as in the myIpAddress test.
Network::NetAddress PacAddress(unsigned char a, unsigned char b, unsigned char c, unsigned char d, int port = 0)
{
    const unsigned char bytes[] = {a, b, c, d};
    return Network::NetAddress(bytes, Network::NetAddress::EIPv4, port);
}

Network::NetAddress IPv6Loopback()
{
    unsigned char bytes[16] = {};
    bytes[15] = 1;
    return Network::NetAddress(bytes, Network::NetAddress::EIPv6, 0);
}

// "YYYY-MM-DD HH:MM[:SS]" as local time, or as UTC with a trailing " UTC".
Clock::time_point At(const std::string& text)
{
    struct tm parts {};
    // Seconds are optional in the text. When they're missing, sscanf stops after the minutes, also
    // in front of " UTC", and this stays 0.
    int seconds = 0;
    std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &parts.tm_year, &parts.tm_mon, &parts.tm_mday, &parts.tm_hour,
        &parts.tm_min, &seconds);
    parts.tm_sec = seconds;
    // struct tm counts years from 1900 and months from 0, so "2025-05-16" becomes 125, 4 and 16.
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    // A negative value makes mktime work out whether summer time applies on that date. With 0,
    // local times in summer would come out shifted in zones that have it.
    parts.tm_isdst = -1;
    const bool utc = text.ends_with(" UTC");
    // timegm reads the fields as UTC and mktime in the machine's time zone. That lets a row
    // without GMT hold in whatever zone the tests run, while the GMT rows name a fixed instant.
    return Clock::from_time_t(utc ? timegm(&parts) : mktime(&parts));
}

// The time is parsed once and then stands still, so two clock reads within a script agree. Without
// a local list the machine counts as having no address.
PacEnvironment TestEnvironment(const std::string& when, std::vector<Network::NetAddress> local = {})
{
    static const std::map<std::string, std::vector<Network::NetAddress>> names = {
        {"intra.corp", {PacAddress(10, 1, 2, 9)}},
        {"two.corp", {PacAddress(172, 16, 0, 1), PacAddress(10, 1, 2, 200)}},
        {"v6only.corp", {IPv6Loopback()}},
    };
    PacEnvironment environment;
    // An unknown name gives an empty list, not an exception. Scripts then see it as unresolvable:
    // isResolvable gives 0 and dnsResolve an empty text.
    environment.lookup = [](const std::string& name) {
        const auto found = names.find(name);
        return found == names.end() ? std::vector<Network::NetAddress>() : found->second;
    };
    environment.localAddresses = [local] { return local; };
    const Clock::time_point now = At(when);
    environment.now = [now] { return now; };
    return environment;
}

// Supplies the entry function, so that a row can hold statements alone. The parameters are called
// url and host; a body that uses another name fails with an undefined variable.
std::wstring Wrap(const std::wstring& body)
{
    return L"function FindProxyForURL(url, host) {\n" + body + L"\n}\n";
}

// One row of the table. Either answer or error counts: with error set, the run has to throw and
// answer is ignored.
struct Case {
    // Also the source of the test name, where characters other than letters and digits become
    // underscores. Two names that end up alike would clash, for example "a b" and "a-b".
    const char* name;
    std::wstring script; // a body, or a whole script when it holds the word "function"
    std::wstring host;
    // The frozen clock, in the format At reads. Time ranges include both ends: '8', '30', '17',
    // '0' holds at 17:00 and no longer at 17:01. A start later than the end wraps round, so '22'
    // to '6' holds at 23:30 and 05:10 but not at 12:00. Weekdays, days and months wrap too, but
    // years don't: 2026 to 2024 gives 0 in 2027.
    std::string when;
    // The interpreter works in text, so true and false appear as "1" and "0", and an undefined
    // result as empty text.
    std::wstring answer;
    // Compared in full with what the exception reports, so a change to the wording of a message
    // breaks the row.
    const wchar_t* error = nullptr; // the KXException text, when the run fails
};

const char* const kNoon = "2025-05-16 12:00"; // a Friday

// Rows are grouped by what they exercise, and their order carries no meaning, since each gets its
// own interpreter. Rows that expect an error pin the limits of the supported language, and one
// fails even in a branch that isn't taken: the unbraced return of shExpMatch is skipped for the
// host a.b, yet the skip itself stops with "Too complex script". A skipped return of plain quoted
// text passes.
std::vector<Case> Cases()
{
    // Tests the nesting limit from both sides: 100 levels are refused as too complex, while the 20
    // levels of the next text still give x, so the cap lies somewhere between.
    const std::wstring deep = std::wstring(100, L'(') + L"'x'" + std::wstring(100, L')');
    const std::wstring shallow = std::wstring(20, L'(') + L"'x'" + std::wstring(20, L')');
    // Forty different names, none of them in the look-up table. Each condition is false, so the
    // run goes on to the next name until the look-up budget stops it with an exception; without a
    // budget it would finish and return empty text.
    std::wstring manyNames;
    for (int i = 0; i < 40; ++i)
        manyNames += L"if (isResolvable('n" + std::to_wstring(i) + L".corp')) return 'found';\n";
    // Also forty calls, but for one name. The run reaches the final return, which shows that
    // repeating a name doesn't use up the budget, even when its look-up found nothing.
    std::wstring sameName;
    for (int i = 0; i < 40; ++i)
        sameName += L"if (isResolvable('nowhere.corp')) return 'found';\n";
    std::wstring manyLiterals;
    for (int i = 0; i < 40; ++i)
        manyLiterals += L"if (isInNet(host, '10." + std::to_wstring(i) + L".0.0', '255.255.0.0')) return 'net';\n";

    // The operator rows fix rules that differ from JavaScript. Plus adds when both texts read as
    // integers, so '1' + '2' is 3 and ' -5' + '2x' is -3; otherwise it joins exactly two texts. In
    // shExpMatch(dnsResolve(host), '10.*') the inner call takes the place of the outer one, so the
    // result is 10.1.2.9. An || with a true left side keeps that side as a value, here 1, which a
    // call on the right then receives as an extra argument, and shExpMatch refuses it.
    return {
        // Statements and values.
        {"return", L"return 'DIRECT';", L"h", kNoon, L"DIRECT"},
        {"empty body", L"", L"h", kNoon, L""},
        {"if else true", L"if (isPlainHostName(host)) { return 'DIRECT'; } else { return 'PROXY p:1'; }", L"intranet", kNoon, L"DIRECT"},
        {"if else false", L"if (isPlainHostName(host)) { return 'DIRECT'; } else { return 'PROXY p:1'; }", L"a.b", kNoon, L"PROXY p:1"},
        {"branch ran, else skipped", L"if (isPlainHostName(host)) { } else { return 'B'; } return 'C';", L"intranet", kNoon, L"C"},
        {"double quotes", L"return \"PROXY a:1; DIRECT\";", L"h", kNoon, L"PROXY a:1; DIRECT"},
        {"empty quoted text", L"return '';", L"h", kNoon, L""},
        {"empty return is undefined", L"return;", L"h", kNoon, L""},
        {"one-letter parameters", L"function FindProxyForURL(u, h) { return h; }", L"the.host", kNoon, L"the.host"},
        {"url parameter", L"return url;", L"h", kNoon, L"http://h/p"},
        {"nested parentheses", L"return " + shallow + L";", L"h", kNoon, L"x"},
        {"comments before the function",
            L"/* block\n comment */ // line\nfunction FindProxyForURL(url, host) { // here\n return /* inline */ 'DIRECT'; }",
            L"h", kNoon, L"DIRECT"},
        {"last line comment never reached", Wrap(L"return 'DIRECT';") + L"// end", L"h", kNoon, L"DIRECT"},
        {"unterminated quote takes the rest", L"function FindProxyForURL(url, host) { return 'open", L"h", kNoon, L"open"},

        // Unbraced branches.
        {"unbraced skipped return", L"if (isPlainHostName(host)) return 'A'; return 'B';", L"a.b", kNoon, L"B"},
        {"unbraced taken return", L"if (isPlainHostName(host)) return 'A'; return 'B';", L"intranet", kNoon, L"A"},
        {"unbraced else", L"if (isPlainHostName(host)) return 'A'; else return 'B';", L"a.b", kNoon, L"B"},
        {"unbraced skip stops at a word", L"if (isPlainHostName(host)) return shExpMatch(host, 'x'); return 'B';",
            L"a.b", kNoon, L"", L"Too complex script"},

        // Operators and the collect-and-apply rule.
        {"concatenation", L"return 'PROXY ' + 'p:1';", L"h", kNoon, L"PROXY p:1"},
        {"integer sum", L"return '1' + '2';", L"h", kNoon, L"3"},
        {"signed sum", L"return ' -5' + '2x';", L"h", kNoon, L"-3"},
        {"three summands", L"return 'a' + 'b' + 'c';", L"h", kNoon, L"", L"Incorrect arguments to concat (add) method"},
        {"equal texts", L"return 'x' == 'x';", L"h", kNoon, L"1"},
        {"case-sensitive equality", L"return 'x' == 'X';", L"h", kNoon, L"0"},
        {"and is unknown", L"if (isPlainHostName(host) && host) return 'a';", L"h", kNoon, L"", L"Undefined function &&"},
        {"a call after and replaces it", L"if (isPlainHostName(host) && isPlainHostName(host)) return 'a';", L"h", kNoon,
            L"a"},
        {"strict equality is unknown", L"return 'a' === 'a';", L"h", kNoon, L"", L"Undefined function ==="},
        {"minus is unknown", L"return host - 'x';", L"h", kNoon, L"", L"Undefined function -"},
        {"operator swallows a parenthesis", L"return 'a' +('b');", L"h", kNoon, L"", L"Undefined function +("},
        {"or, left false", L"if (shExpMatch(host, '*.a') || shExpMatch(host, '*.b')) return 'P'; return 'D';", L"q.b",
            kNoon, L"P"},
        {"or, left true passes its value on", L"if (shExpMatch(host, '*.a') || shExpMatch(host, '*.b')) return 'P';",
            L"q.a", kNoon, L"", L"Incorrect arguments to shExpMatch method"},
        {"or keeps the left value", L"return isPlainHostName(host) || 'x';", L"intranet", kNoon, L"1"},
        {"or drops a false left value", L"return isPlainHostName(host) || 'x';", L"a.b", kNoon, L"x"},
        {"inner call replaces the outer one", L"return shExpMatch(dnsResolve(host), '10.*');", L"intra.corp", kNoon,
            L"10.1.2.9"},
        {"member call", L"return host.substring('0', '3');", L"abcdef", kNoon, L"abc"},

        // Built-ins.
        {"substring to the end", L"return host.substring('2');", L"abcdef", kNoon, L"cdef"},
        {"substring negative count", L"return host.substring('2', '-1');", L"abcdef", kNoon, L"cdef"},
        {"substring at the end", L"return host.substring('6');", L"abcdef", kNoon, L""},
        {"substring beyond the text", L"return host.substring('7');", L"abcdef", kNoon, L"", L"invalid string position"},
        {"substring start not a number", L"return host.substring('x');", L"abcdef", kNoon, L"", L"invalid string position"},
        {"substring too few", L"return substring(host);", L"abcdef", kNoon, L"", L"Too few arguments to substring method"},
        {"shExpMatch", L"return shExpMatch(host, '*.lan');", L"pc.lan", kNoon, L"1"},
        {"shExpMatch question mark skips no dot", L"return shExpMatch(host, 'a?b');", L"a.b", kNoon, L"0"},
        {"shExpMatch arguments", L"return shExpMatch(host);", L"a", kNoon, L"", L"Incorrect arguments to shExpMatch method"},
        {"isPlainHostName empty", L"return isPlainHostName('');", L"h", kNoon, L"0"},
        {"isPlainHostName missing", L"return isPlainHostName();", L"h", kNoon, L"", L"Missing host argument"},
        {"dnsDomainIs without server part", L"return dnsDomainIs(host, '.corp.example');", L"www.corp.example", kNoon, L"0"},
        {"dnsDomainIs with server part", L"return dnsDomainIs(host, '.corp.example');", L"www.corp.example/", kNoon, L"1"},
        {"dnsDomainIs other domain", L"return dnsDomainIs(host, '.corp.example');", L"www.other.example/", kNoon, L"0"},
        {"dnsDomainIs missing", L"return dnsDomainIs(host);", L"h", kNoon, L"", L"Missing host and domain argument"},
        {"localHostOrDomainIs", L"return localHostOrDomainIs(host, 'www.corp.example/');", L"www/", kNoon, L"1"},
        {"localHostOrDomainIs other", L"return localHostOrDomainIs(host, 'www.corp.example/');", L"web/", kNoon, L"0"},
        {"localHostOrDomainIs missing", L"return localHostOrDomainIs(host);", L"h", kNoon, L"",
            L"Missing host and domain argument"},
        {"dnsDomainLevels", L"return dnsDomainLevels(host);", L"a.b.c", kNoon, L"2"},
        {"dnsDomainLevels missing", L"return dnsDomainLevels();", L"h", kNoon, L"", L"Missing host argument"},
        {"dnsResolve", L"return dnsResolve(host);", L"intra.corp", kNoon, L"10.1.2.9"},
        {"dnsResolve first IPv4", L"return dnsResolve(host);", L"two.corp", kNoon, L"172.16.0.1"},
        {"dnsResolve nothing", L"return dnsResolve(host);", L"nowhere.corp", kNoon, L""},
        {"dnsResolve IPv6 only", L"return dnsResolve(host);", L"v6only.corp", kNoon, L""},
        {"dnsResolve missing", L"return dnsResolve();", L"h", kNoon, L"", L"Missing host argument"},
        {"isResolvable", L"return isResolvable(host);", L"intra.corp", kNoon, L"1"},
        {"isResolvable not", L"return isResolvable(host);", L"nowhere.corp", kNoon, L"0"},
        {"isInNet dotted", L"return isInNet(host, '10.1.2.0', '255.255.255.0');", L"10.1.2.7", kNoon, L"1"},
        {"isInNet outside", L"return isInNet(host, '10.1.2.0', '255.255.255.0');", L"10.1.3.7", kNoon, L"0"},
        {"isInNet name", L"return isInNet(host, '10.1.2.0', '255.255.255.0');", L"intra.corp", kNoon, L"1"},
        {"isInNet any address", L"return isInNet(host, '10.1.2.0', '255.255.255.0');", L"two.corp", kNoon, L"1"},
        {"isInNet unresolvable", L"return isInNet(host, '10.1.2.0', '255.255.255.0');", L"nowhere.corp", kNoon, L"0"},
        {"isInNet IPv6 host", L"return isInNet(host, '10.1.2.0', '255.255.255.0');", L"v6only.corp", kNoon, L"",
            L"Only IPv4 supported"},
        {"isInNet arguments", L"return isInNet(host, '10.1.2.0');", L"10.1.2.7", kNoon, L"",
            L"Incorrect arguments to isInNet method"},

        // Dates and times (2025-05-16 is a Friday).
        {"weekday range wraps on Friday", L"return weekdayRange('FRI', 'MON');", L"h", "2025-05-16 12:00", L"1"},
        {"weekday range wraps on Monday", L"return weekdayRange('FRI', 'MON');", L"h", "2025-05-19 12:00", L"1"},
        {"weekday range Tuesday", L"return weekdayRange('FRI', 'MON');", L"h", "2025-05-20 12:00", L"0"},
        {"weekday range Thursday", L"return weekdayRange('FRI', 'MON');", L"h", "2025-05-15 12:00", L"0"},
        {"single weekday", L"return weekdayRange('FRI');", L"h", "2025-05-16 12:00", L"1"},
        {"false second weekday is ignored", L"return weekdayRange('FRI', '0');", L"h", "2025-05-16 12:00", L"1"},
        {"weekday GMT", L"return weekdayRange('THU', 'THU', 'GMT');", L"h", "2025-05-15 23:30 UTC", L"1"},
        {"lower-case weekday", L"return weekdayRange('mon');", L"h", kNoon, L"", L"wd1 has invalid value of mon"},
        {"bad second weekday", L"return weekdayRange('MON', 'xyz');", L"h", kNoon, L"", L"wd2 has invalid value of xyz"},
        {"number literal", L"return timeRange(8, 18);", L"h", kNoon, L"", L"Too complex script"},
        {"hour range", L"return timeRange('8', '18');", L"h", kNoon, L"1"},
        {"night range late", L"return timeRange('22', '6');", L"h", "2025-05-16 23:30", L"1"},
        {"night range early", L"return timeRange('22', '6');", L"h", "2025-05-16 05:10", L"1"},
        {"night range noon", L"return timeRange('22', '6');", L"h", "2025-05-16 12:00", L"0"},
        {"one hour start", L"return timeRange('12');", L"h", "2025-05-16 12:00", L"1"},
        {"one hour end", L"return timeRange('12');", L"h", "2025-05-16 12:59", L"1"},
        {"one hour after", L"return timeRange('12');", L"h", "2025-05-16 13:00", L"0"},
        {"minutes start", L"return timeRange('8', '30', '17', '0');", L"h", "2025-05-16 08:30", L"1"},
        {"minutes end", L"return timeRange('8', '30', '17', '0');", L"h", "2025-05-16 17:00", L"1"},
        {"minutes after", L"return timeRange('8', '30', '17', '0');", L"h", "2025-05-16 17:01", L"0"},
        {"minutes before", L"return timeRange('8', '30', '17', '0');", L"h", "2025-05-16 08:29", L"0"},
        {"seconds", L"return timeRange('8', '0', '0', '8', '0', '30');", L"h", "2025-05-16 08:00:31", L"0"},
        {"seconds inside", L"return timeRange('8', '0', '0', '8', '0', '30');", L"h", "2025-05-16 08:00:30", L"1"},
        {"time GMT", L"return timeRange('10', 'GMT');", L"h", "2025-05-16 10:15 UTC", L"1"},
        {"three time values", L"return timeRange('1', '2', '3');", L"h", kNoon, L"0"},
        {"bad minute", L"return timeRange('8', '75', '17', '0');", L"h", kNoon, L"", L"Invalid minute or second value: 75"},
        {"bad hour", L"return timeRange('25');", L"h", kNoon, L"", L"Invalid hour value: 25"},
        {"year range", L"return dateRange('2024', '2026');", L"h", "2025-05-16 12:00", L"1"},
        {"year range outside", L"return dateRange('2024', '2026');", L"h", "2027-05-16 12:00", L"0"},
        {"year range never wraps", L"return dateRange('2026', '2024');", L"h", "2027-05-16 12:00", L"0"},
        {"single year", L"return dateRange('2025');", L"h", "2025-05-16 12:00", L"1"},
        {"bad year", L"return dateRange('500');", L"h", kNoon, L"", L"Invalid year value: 500"},
        {"day 31", L"return dateRange('31');", L"h", "2025-05-31 12:00", L"1"},
        {"day 31 on the 30th", L"return dateRange('31');", L"h", "2025-05-30 12:00", L"0"},
        {"day range wraps", L"return dateRange('28', '3');", L"h", "2025-06-02 12:00", L"1"},
        {"bad day", L"return dateRange('0');", L"h", kNoon, L"", L"Invalid day value: 0"},
        {"month range", L"return dateRange('JAN', 'MAR');", L"h", "2025-03-31 12:00", L"1"},
        {"month range GMT", L"return dateRange('JAN', 'MAR', 'GMT');", L"h", "2025-03-31 23:30 UTC", L"1"},
        {"month range GMT next month", L"return dateRange('JAN', 'MAR', 'GMT');", L"h", "2025-04-01 00:30 UTC", L"0"},
        {"lower-case month", L"return dateRange('jan');", L"h", kNoon, L"", L"Invalid month value: jan"},
        {"day and month range", L"return dateRange('20', 'DEC', '10', 'JAN');", L"h", "2025-01-05 12:00", L"1"},
        {"day and month range outside", L"return dateRange('20', 'DEC', '10', 'JAN');", L"h", "2025-01-11 12:00", L"0"},
        {"month and year range", L"return dateRange('NOV', '2024', 'FEB', '2025');", L"h", "2025-01-05 12:00", L"1"},
        {"month and year range outside", L"return dateRange('NOV', '2024', 'FEB', '2025');", L"h", "2025-03-01 12:00", L"0"},
        {"full date range", L"return dateRange('1', 'MAY', '2025', '16', 'MAY', '2025');", L"h", "2025-05-16 23:59", L"1"},
        {"full date range after", L"return dateRange('1', 'MAY', '2025', '16', 'MAY', '2025');", L"h", "2025-05-17 00:00", L"0"},

        // Malformed scripts.
        {"no entry function", L"function Other(url, host) { return 'DIRECT'; }", L"h", kNoon, L"", L"Illegal script structure"},
        {"head without parenthesis", L"function FindProxyForURL url, host) { return 'x'; }", L"h", kNoon, L"", L"Unexpected syntax"},
        {"head with one parameter", L"function FindProxyForURL(url) { return 'x'; }", L"h", kNoon, L"", L"Unexpected syntax"},
        {"condition without parentheses", L"if isPlainHostName(host) return 'x';", L"h", kNoon, L"", L"Unexpected syntax"},
        {"unclosed sub-expression", L"return ('x';", L"h", kNoon, L"", L"Unexpected syntax"},
        {"dot without a call", L"return host.'x';", L"h", kNoon, L"", L"Unexpected syntax"},
        {"assignment", L"var x = 'a'; return x;", L"h", kNoon, L"", L"Too complex script"},
        {"unsupported character", L"return host != 'x';", L"h", kNoon, L"", L"Too complex script"},
        {"undefined variable", L"return proxy;", L"h", kNoon, L"", L"Undefined variable proxy"},
        {"undefined function", L"return alert(host);", L"h", kNoon, L"", L"Undefined function alert"},
        {"open block comment", L"function FindProxyForURL(url, host) { /* open", L"h", kNoon, L"", L"Illegal script structure"},
        {"last line comment reached", Wrap(L"if (isPlainHostName(host)) { return 'DIRECT'; }") + L"// end", L"a.b", kNoon,
            L"", L"Illegal script structure"},
        {"nesting cap", L"return " + deep + L";", L"h", kNoon, L"", L"Too complex script"},

        // The look-up budget of one run.
        {"too many names", manyNames, L"h", kNoon, L"", L"Too many name look-ups"},
        {"one name looked up once", sameName + L"return 'none';", L"h", kNoon, L"none"},
        {"dotted addresses are no look-ups", manyLiterals + L"return 'none';", L"10.39.1.1", kNoon, L"net"},
    };
}

class PacInterpreterTable : public testing::TestWithParam<Case> {};

TEST_P(PacInterpreterTable, Answers)
{
    const Case& c = GetParam();
    // The word is searched in the whole text, so a body that mentions it, even in a quoted text or
    // comment, is taken as a complete script and not wrapped.
    const std::wstring script = c.script.find(L"function") != std::wstring::npos ? c.script : Wrap(c.script);
    PacScriptInterpreter interpreter(TestEnvironment(c.when));
    if (c.error == nullptr) {
        EXPECT_EQ(interpreter.Run(script, L"http://h/p", c.host), c.answer);
        return;
    }
    // Other exception types aren't caught here and fail the test through googletest. So the
    // "invalid string position" rows, where the substring start lies beyond the text or isn't a
    // number, need a KXException too.
    try {
        const std::wstring answer = interpreter.Run(script, L"http://h/p", c.host);
        ADD_FAILURE() << "answered " << CUtils::WstringToStringUTF8(answer);
    } catch (const KXException& e) {
        EXPECT_EQ(e.what(), CUtils::WstringToStringUTF8(c.error));
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, PacInterpreterTable, testing::ValuesIn(Cases()),
    [](const testing::TestParamInfo<Case>& info) {
        // Googletest accepts letters, digits and underscores in a parameter name, so "or, left
        // false" becomes or__left_false.
        std::string name;
        for (const char* p = info.param.name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(PacInterpreter, MyIpAddressSkipsTheLoopback)
{
    const std::wstring script = Wrap(L"return myIpAddress();");
    // The loopback and the IPv6 address come first in their lists, so they must be passed over and
    // can't just lose by order. A lone loopback address and an empty list both give 127.0.0.1. The
    // prefix length in the port field, 24 or 8, must not show up in the answer, although ToString
    // would print it.
    struct {
        std::vector<Network::NetAddress> local;
        std::wstring answer;
    } cases[] = {
        {{PacAddress(127, 0, 0, 1, 8), PacAddress(192, 168, 5, 5, 24)}, L"192.168.5.5"},
        {{IPv6Loopback(), PacAddress(10, 0, 0, 2, 8)}, L"10.0.0.2"},
        {{PacAddress(127, 0, 0, 1, 8)}, L"127.0.0.1"},
        {{}, L"127.0.0.1"},
    };
    for (const auto& c : cases) {
        PacScriptInterpreter interpreter(TestEnvironment(kNoon, c.local));
        EXPECT_EQ(interpreter.Run(script, L"u", L"h"), c.answer);
    }
}

TEST(PacInterpreter, LookupTimeBudget)
{
    PacEnvironment environment = TestEnvironment(kNoon);
    environment.lookupTime = std::chrono::milliseconds(0);
    PacScriptInterpreter interpreter(environment);
    // The same interpreter is used again after this exception, so the run below also shows that a
    // failed run doesn't block the next.
    EXPECT_THROW(interpreter.Run(Wrap(L"return dnsResolve('intra.corp');"), L"u", L"h"), KXException);
    // Dotted addresses need no look-up, so they still work.
    EXPECT_EQ(interpreter.Run(Wrap(L"return dnsResolve('10.0.0.1');"), L"u", L"h"), L"10.0.0.1");
}

TEST(PacInterpreter, RunsAgainWithFreshParameters)
{
    PacScriptInterpreter interpreter(TestEnvironment(kNoon));
    // The first script names its parameters a and b, the second url and host. If the variables of
    // the first run stayed, b would still be known and the second run would return a text where it
    // has to throw.
    const std::wstring script = L"function FindProxyForURL(a, b) { return b; }";
    EXPECT_EQ(interpreter.Run(script, L"u", L"first"), L"first");
    EXPECT_THROW(interpreter.Run(Wrap(L"return b;"), L"u", L"second"), KXException);
}

} // namespace
