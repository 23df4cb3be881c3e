#pragma once
// What one launch of the bridge program is told: a record of fixed capacities
// (texts are cut to their capacity in characters when set) and its two
// renderings, the command-line text that is logged and the argument vector the
// program is started with. Both carry the same items in the same order: the
// key=[value] pairs, then the flags that are set. In the vector each pair is one
// argument, so a value holding blanks, quotes or "] flag" stays inside its pair.
//
// The access token is the one item the vector leaves out: the arguments of a
// process can be read by every user of the machine, so the token travels in the
// program's environment (TokenVariable), which only the same user can read.
//
// The default web server comes from the setting "default_web_server".
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "Library/DLLExport.h"

// A text that keeps at most Capacity characters (code points for narrow UTF-8
// texts, so that a cut never splits a character).
template <typename Char, std::size_t Capacity>
class BoundedText {
public:
    using Text = std::basic_string<Char>;
    static constexpr std::size_t capacity = Capacity;

    BoundedText() = default;
    BoundedText(const Text& text) { Assign(text); }
    BoundedText(const Char* text) { Assign(Text(text)); }
    BoundedText& operator=(const Text& text)
    {
        Assign(text);
        return *this;
    }
    const Text& str() const { return m_text; }
    bool empty() const { return m_text.empty(); }

private:
    void Assign(const Text& text)
    {
        if constexpr (sizeof(Char) == 1) {
            std::size_t at = 0;
            for (std::size_t characters = 0; at < text.size() && characters < Capacity; ++characters) {
                ++at;
                while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
                    ++at;
            }
            m_text = text.substr(0, at);
        } else {
            m_text = text.substr(0, Capacity);
        }
    }
    Text m_text;
};

class DLLExport BridgeLaunchParameters {
public:
    static constexpr std::size_t LongText = 256;
    static constexpr std::size_t ShortText = 33;
    static constexpr std::size_t LanguageText = 6;
    static constexpr const char* DefaultCaption = "Korvex Tools";
    static constexpr const char* DefaultSoftware = "standalone";
    static constexpr const char* DefaultPlatform = "win";
    // The first argument of every launch: raises the browser engine's script heap.
    static constexpr const char* ScriptHeapArgument = "--js-flags=--max_old_space_size=8192";
    static constexpr const char* ScriptHeapCommandLine = "--js-flags=\"--max_old_space_size=8192\" ";
    // The environment variable that hands the bridge its access token.
    static constexpr const char* TokenVariable = "KORVEX_ACCESS_TOKEN";

    BridgeLaunchParameters();

    BoundedText<char, LongText> server;
    int port = 0;
    int pid = 0;
    BoundedText<char, LongText> token;
    BoundedText<wchar_t, LongText> caption;
    BoundedText<wchar_t, LongText> config;
    void* window = nullptr;
    bool testmode = false;
    bool clientdownload = false;
    bool keeprunning = true;
    bool closeHide = false;
    bool favicon = false;
    BoundedText<char, LanguageText> language;
    BoundedText<char, LongText> serverurl;
    BoundedText<char, LongText> tool;
    BoundedText<char, ShortText> software;
    BoundedText<char, ShortText> brand;
    BoundedText<char, ShortText> plugin;
    BoundedText<char, ShortText> version;
    BoundedText<char, ShortText> key;
    BoundedText<char, ShortText> platform;
    int remoteDebuggingPort = 0;

    // The pairs key=[value] separated by blanks, then " flag" for each flag set.
    // Values are neither quoted nor escaped.
    std::wstring ToCommandLine() const;
    // The program's arguments after its path: ScriptHeapArgument, each pair but
    // the token, each flag.
    std::vector<std::string> ToArguments() const;
    // What the program's environment gets: TokenVariable=token.
    std::vector<std::string> ToEnvironment() const;
    // The tool itself when it holds "://", else serverurl/<2 letters of language>/tool;
    // then the query of software, plugin, version, key, platform and (when set) brand.
    std::string GetToolUrl() const;

    // The web server the record starts with.
    static std::string DefaultWebServer();

private:
    std::vector<std::pair<std::string, std::string>> Pairs() const;
    std::vector<std::string> Flags() const;
};
