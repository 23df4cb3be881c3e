#include "Project/JsonPieces.h"

#include <memory>
#include <string>

namespace HostProject {

namespace {

// A cursor over JSON text that knows blanks, comments, strings and brackets:
// enough to find where a value ends. Whether the value is JSON is the reader's
// to say.
class PieceCursor {
public:
    explicit PieceCursor(std::string_view text) : m_text(text) {}

    // Whether the next character after blanks and comments is `c`; taken when it is.
    bool Take(char c)
    {
        SkipBlanks();
        if (m_at >= m_text.size() || m_text[m_at] != c)
            return false;
        ++m_at;
        return true;
    }
    bool At(char c)
    {
        SkipBlanks();
        return m_at < m_text.size() && m_text[m_at] == c;
    }
    bool AtEnd()
    {
        SkipBlanks();
        return m_at >= m_text.size();
    }

    // The text of the value that begins after blanks and comments, the cursor
    // moved past it; empty when none begins there or it does not end.
    std::string_view Value()
    {
        SkipBlanks();
        const std::size_t start = m_at;
        const std::size_t end = ValueEnd(start);
        if (end == std::string_view::npos || end == start)
            return {};
        m_at = end;
        return m_text.substr(start, end - start);
    }

private:
    static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    static bool EndsScalar(char c) { return IsBlank(c) || c == ',' || c == ']' || c == '}' || c == '/'; }

    // The position after the comment that begins at `at`; `at` when none begins
    // there, npos when it does not end.
    std::size_t CommentEnd(std::size_t at) const
    {
        if (m_text.substr(at, 2) == "//") {
            const std::size_t line = m_text.find('\n', at);
            return line == std::string_view::npos ? m_text.size() : line + 1;
        }
        if (m_text.substr(at, 2) == "/*") {
            const std::size_t close = m_text.find("*/", at + 2);
            return close == std::string_view::npos ? std::string_view::npos : close + 2;
        }
        return at;
    }

    // The position after the string that begins at `at` (a '"'); npos when it does not end.
    std::size_t StringEnd(std::size_t at) const
    {
        for (std::size_t i = at + 1; i < m_text.size(); ++i) {
            if (m_text[i] == '\\')
                ++i;
            else if (m_text[i] == '"')
                return i + 1;
        }
        return std::string_view::npos;
    }

    void SkipBlanks()
    {
        while (m_at < m_text.size()) {
            if (IsBlank(m_text[m_at])) {
                ++m_at;
                continue;
            }
            const std::size_t end = CommentEnd(m_at);
            if (end == m_at)
                return;
            m_at = end == std::string_view::npos ? m_text.size() : end;
        }
    }

    // Where the value that begins at `start` ends: a string at its closing quote,
    // an object or array where its brackets balance, anything else before the
    // next blank or separator.
    std::size_t ValueEnd(std::size_t start) const
    {
        if (start >= m_text.size())
            return std::string_view::npos;
        const char first = m_text[start];
        if (first == '"')
            return StringEnd(start);
        if (first != '{' && first != '[') {
            std::size_t end = start;
            while (end < m_text.size() && !EndsScalar(m_text[end]))
                ++end;
            return end;
        }
        int depth = 0;
        for (std::size_t i = start; i < m_text.size();) {
            const char c = m_text[i];
            if (c == '"') {
                i = StringEnd(i);
                if (i == std::string_view::npos)
                    return i;
                continue;
            }
            const std::size_t comment = CommentEnd(i);
            if (comment == std::string_view::npos)
                return comment;
            if (comment != i) {
                i = comment;
                continue;
            }
            if (c == '{' || c == '[')
                ++depth;
            else if ((c == '}' || c == ']') && --depth == 0)
                return i + 1;
            ++i;
        }
        return std::string_view::npos;
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

// Reads pieces with the whole text's settings, the stack limit lowered by the
// piece's depth; a piece must be one value with nothing after it.
class PieceReader {
public:
    PieceReader(const Json::CharReaderBuilder& settings, int depth)
    {
        Json::CharReaderBuilder builder;
        builder.settings_ = settings.settings_;
        builder["stackLimit"] = settings.settings_["stackLimit"].asInt() - depth;
        builder["failIfExtra"] = true;
        m_reader.reset(builder.newCharReader());
    }

    // False when the reader refuses the piece.
    bool Read(std::string_view piece, Json::Value& value) const
    {
        std::string errors;
        try {
            return m_reader->parse(piece.data(), piece.data() + piece.size(), &value, &errors);
        } catch (const std::exception&) { // the reader throws when nesting is too deep
            return false;
        }
    }

private:
    std::unique_ptr<Json::CharReader> m_reader;
};

// The array that begins at the cursor, item by item.
PiecesRead ReadArray(PieceCursor& cursor, const PieceReader& items, const std::function<bool()>& stopped,
    Json::Value& array)
{
    array = Json::Value(Json::arrayValue);
    cursor.Take('[');
    if (cursor.Take(']'))
        return PiecesRead::Read;
    do {
        if (stopped())
            return PiecesRead::Stopped;
        Json::Value item;
        if (!items.Read(cursor.Value(), item))
            return PiecesRead::Whole;
        array.append(std::move(item));
    } while (cursor.Take(','));
    return cursor.Take(']') ? PiecesRead::Read : PiecesRead::Whole;
}

// One member of the object: its key, then its value (an array item by item).
PiecesRead ReadMember(PieceCursor& cursor, const PieceReader& members, const PieceReader& items,
    const std::function<bool()>& stopped, Json::Value& object)
{
    Json::Value key;
    if (!cursor.At('"') || !members.Read(cursor.Value(), key) || !key.isString() || object.isMember(key.asString())
        || !cursor.Take(':'))
        return PiecesRead::Whole;
    Json::Value& value = object[key.asString()];
    if (cursor.At('['))
        return ReadArray(cursor, items, stopped, value);
    if (stopped())
        return PiecesRead::Stopped;
    return members.Read(cursor.Value(), value) ? PiecesRead::Read : PiecesRead::Whole;
}

} // namespace

PiecesRead ReadInPieces(std::string_view text, const Json::CharReaderBuilder& settings,
    const std::function<bool()>& stopped, Json::Value& json)
{
    PieceCursor cursor(text);
    if (!cursor.Take('{'))
        return PiecesRead::Whole;
    const PieceReader members(settings, 1);
    const PieceReader items(settings, 2);
    Json::Value object(Json::objectValue);
    if (!cursor.Take('}')) {
        do {
            const PiecesRead read = ReadMember(cursor, members, items, stopped, object);
            if (read != PiecesRead::Read)
                return read;
        } while (cursor.Take(','));
        if (!cursor.Take('}'))
            return PiecesRead::Whole;
    }
    if (settings.settings_["failIfExtra"].asBool() && !cursor.AtEnd())
        return PiecesRead::Whole;
    json.swap(object);
    return PiecesRead::Read;
}

} // namespace HostProject
