#pragma once
// Finds, in a plug-in runner's start answer read piece by piece, where its
// object ends, looking at each byte once (the framing: Plugins/PluginModule.h):
// the object follows the marker, or, before any marker, begins the text. It ends
// at the "}" that closes its first "{"; braces inside strings and comments do not
// count.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "Plugins/PluginModule.h"

class RunnerStartAnswerEnd {
public:
    // Looks at what was added to `text` since the last call (the text only grows);
    // the end of an object to parse (just past its "}"), once one has closed. An
    // object that opens the text before any marker is offered once; the object
    // after the marker is the start answer (Final).
    std::optional<size_t> Scan(const std::string& text);
    // Whether the offered object followed the marker.
    bool Final() const { return m_markerEnd.has_value(); }

private:
    enum class State { Code, Slash, String, Escape, LineComment, BlockComment, BlockStar };

    // Once the marker has arrived, the scan starts again after it.
    void FindMarker(const std::string& text);
    // Takes the byte at m_scanned; true when it closes the outermost object.
    bool Closes(char c);
    // A byte outside strings and comments.
    bool InCode(char c);

    std::optional<size_t> m_markerEnd;
    size_t m_markerSearched = 0;
    size_t m_scanned = 0;
    size_t m_opening = 0;
    size_t m_depth = 0;
    State m_state = State::Code;
};

inline std::optional<size_t> RunnerStartAnswerEnd::Scan(const std::string& text)
{
    FindMarker(text);
    for (; m_scanned < text.size(); ++m_scanned) {
        if (Closes(text[m_scanned]) && (m_markerEnd || m_opening == text.find_first_not_of(" \t\r\n")))
            return ++m_scanned;
    }
    return std::nullopt;
}

inline void RunnerStartAnswerEnd::FindMarker(const std::string& text)
{
    const std::string_view marker = PluginManager::PluginModule::Marker;
    if (m_markerEnd)
        return;
    const size_t found = text.find(marker, m_markerSearched);
    m_markerSearched = text.size() >= marker.size() ? text.size() - marker.size() + 1 : 0;
    if (found == std::string::npos)
        return;
    m_markerEnd = found + marker.size();
    m_scanned = *m_markerEnd;
    m_depth = 0;
    m_state = State::Code;
}

inline bool RunnerStartAnswerEnd::Closes(char c)
{
    switch (m_state) {
    case State::Slash:
        m_state = c == '/' ? State::LineComment : c == '*' ? State::BlockComment : State::Code;
        return m_state == State::Code && InCode(c);
    case State::String:
        m_state = c == '\\' ? State::Escape : c == '"' ? State::Code : State::String;
        return false;
    case State::Escape:
        m_state = State::String;
        return false;
    case State::LineComment:
        m_state = c == '\n' || c == '\r' ? State::Code : State::LineComment;
        return false;
    case State::BlockComment:
    case State::BlockStar:
        m_state = c == '*' ? State::BlockStar
            : m_state == State::BlockStar && c == '/' ? State::Code
                                                      : State::BlockComment;
        return false;
    case State::Code:
        break;
    }
    return InCode(c);
}

inline bool RunnerStartAnswerEnd::InCode(char c)
{
    if (c == '"')
        m_state = State::String;
    else if (c == '/')
        m_state = State::Slash;
    else if (c == '{' && m_depth++ == 0)
        m_opening = m_scanned;
    else if (c == '}' && m_depth > 0)
        return --m_depth == 0;
    return false;
}
