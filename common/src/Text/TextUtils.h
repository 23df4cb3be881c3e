#pragma once
// Text functions shared by every subsystem: case, trimming, splitting, replacing,
// quoting, comparison, text hashes, names and patterns, GUIDs and random text,
// command lines, lines, clocks and the ids of process, thread, computer and user.
// Reached as CUtils::... (utils.h). Case handling is ASCII-only.
#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "Library/DLLExport.h"

class DLLExport CTextUtils {
public:
    // Case, trimming, splitting, replacing.
    static std::string ToLowerCase(const std::string& text);
    static std::wstring ToLowerCase(const std::wstring& text);
    static std::string ToUpperCase(const std::string& text);
    static std::wstring ToUpperCase(const std::wstring& text);
    static std::string Trim(const std::string& text, const std::string& characters);
    static std::wstring Trim(const std::wstring& text, const std::wstring& characters);
    // Two C strings (literals) make a copy, as strings do; without this form the
    // call would match the string and the view forms equally well.
    static std::string Trim(const char* text, const char* characters);
    // The part of the text itself, without a copy.
    static std::string_view Trim(std::string_view text, std::string_view characters);
    static std::wstring RemoveTrailingWhiteSpaces(std::wstring text);
    static std::vector<std::string> Split(const std::string& text, char separator, bool skipEmpty, bool trimItems);
    static std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator, bool skipEmpty, bool trimItems);
    static std::string ReplaceAll(const std::string& text, std::string from, std::string to);
    static int ReplaceAllSubstrings(std::string& text, std::string from, std::string to);
    static int ReplaceAllSubstrings(std::wstring& text, std::wstring from, std::wstring to);

    // Quoting and escaping.
    static std::string Quote(const std::string& text, char quote);
    static std::wstring Quote(const std::wstring& text, char quote);
    static std::string RemoveQuotes(const std::string& text, char quote);
    static std::wstring RemoveQuotes(const std::wstring& text, char quote);
    // A C string (a literal) makes a copy, as a string does.
    static std::string RemoveQuotes(const char* text, char quote);
    // The part of the text itself, without a copy.
    static std::string_view RemoveQuotes(std::string_view text, char quote);
    static std::string JsonEscape(const std::string& text);
    // Control characters (below 0x20, and DEL) written as \r, \n or \xNN, so that
    // outside text cannot break or forge a line of a log. With keepLineBreaks, a
    // line feed stays a line feed but the line after it starts with a tab, which
    // no line of its own starts with; line feeds at the end stay as they are. A
    // tab stays a tab.
    static std::string EscapeControlCharacters(const std::string& text, bool keepLineBreaks);
    static std::wstring EscapeControlCharacters(const std::wstring& text, bool keepLineBreaks);

    // Comparison and character tests.
    static bool StringsEqualsCaseInsensitive(const std::string& a, const std::string& b);
    static bool StringsEqualsCaseInsensitive(const std::wstring& a, const std::wstring& b);
    static bool StringsEqualsCaseInsensitive(const char* a, const char* b);
    static bool IsBlankChar(wchar_t character);

    // 31-multiplier hashes (Java's String.hashCode over UTF-16 units; the narrow
    // form over signed bytes).
    static unsigned int JavaHash(const wchar_t* text);
    static unsigned int JavaHashLowerCase(const wchar_t* text);
    static unsigned int JavaHash(const char* text);

    // Names, patterns, identifiers and random text.
    static std::wstring RemoveStringDiacritics(const std::wstring& text);
    static bool WildcardMatch(const std::wstring& pattern, const std::wstring& text);
    static std::string CreateGUID();
    static std::string GenerateUUID();
    static std::string GetRandomASCIIString(int length, int alphabetSize);
    static std::wstring GetRandomASCIIWString(int length, int alphabetSize);

    // Command line.
    static std::vector<std::string> ParseCommandLine(const std::string& commandLine);
    static bool GetParameterValue(const std::vector<std::string>& args, const std::string& name, const std::string*& value);
    static void ParseParameter(const std::vector<std::string>& args, const std::string& name, std::string& value);
    static void ParseParameter(const std::vector<std::string>& args, const std::string& name, int& value);
    static void ParseParameter(const std::vector<std::string>& args, const std::string& name, bool& present);

    // Lines.
    static bool SafeGetlineFast(char*& cursor, char*& end, char*& line, size_t& length);
    static std::istream& SafeGetlineSlow(std::istream& stream, std::string& line);

    // Clock, process and user.
    static std::string GetCurrentTimeAsString();
    // The local time formatted by strftime (numeric fields only); empty when the
    // local time is unknown.
    static std::string FormatCurrentLocalTime(const char* format);
    static long long GetCurrentTimeMicro();
    static long long GetTimeOfDayMs();
    static void SleepMs(int milliseconds);
    static int GetCurrentProcessID();
    static long long GetCurrentThreadId();
    static std::string GetComputerDnsName();
    static std::wstring GetOsUserId();
};
