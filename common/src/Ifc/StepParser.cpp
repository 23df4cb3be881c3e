/*
 * Reads STEP text in one forward pass and turns each record into a compact byte tape. Run checks
 * the opening keyword and dispatches to sections; Section reads the id, Record the name and the
 * bracketed arguments, and Arguments and Argument call each other for nested lists and typed
 * values. Data records go to the store as tape, while header records are unpacked into the result
 * at once. The buffers m_tape and m_text are reused, so their content holds only until the next
 * read. Fail throws on malformed text, whereas input that ends between records just leaves the
 * result without its completion mark.
 */
#include "Ifc/StepParser.h"

#include <limits>
#include <string_view>

#include "Addon/MKXProgressListener.h"
#include "Diagnostics/exceptions.h"
#include "Formats/StreamReader.h"
#include "Ifc/StepCodes.h"
#include "Ifc/StepRecordStore.h"
#include "Ifc/StepTape.h"
#include "Streams/InputStream.h"

namespace {

constexpr std::string_view FileStart = "ISO-10303-21;";
constexpr size_t GuidTagLength = 36;
// IFC's rooted entities begin with their GlobalId: 22 characters of a base-64 alphabet.
constexpr size_t GlobalIdLength = 22;

[[noreturn]] void Fail(const std::string& message)
{
    throw KXException(0, message.c_str());
}

// The character a message shows as "current"; nothing once the input has ended.
std::string Current(int c)
{
    return c == -1 ? std::string() : std::string(1, static_cast<char>(c));
}

bool IsWordByte(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsDigit(int c)
{
    return c >= '0' && c <= '9';
}

// A text that the tag index takes: 36 characters, or an optionally signed decimal integer.
bool IsTag(std::string_view text)
{
    if (text.size() == GuidTagLength)
        return true;
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        text.remove_prefix(1);
    // A lone sign ends here: "-12" is cut to "12" and passes, "-" is cut to nothing and fails.
    if (text.empty())
        return false;
    for (const char c : text)
        if (!IsDigit(c))
            return false;
    return true;
}

bool IsGlobalId(std::string_view text)
{
    if (text.size() != GlobalIdLength)
        return false;
    for (const char c : text)
        if (!IsWordByte(c) && c != '$')
            return false;
    return true;
}

// Counts the bytes fetched from the input, for progress.
class CountingInput : public InputStream {
public:
    explicit CountingInput(InputStream& input) : m_input(input) {}
    int64_t Read(void* buffer, size_t size) override
    {
        const int64_t read = m_input.Read(buffer, size);
        if (read > 0)
            m_count += read;
        return read;
    }
    int64_t Count() const { return m_count; }

private:
    InputStream& m_input;
    int64_t m_count = 0;
};

class Parser {
public:
    Parser(InputStream& input, int64_t size, MKXProgressListener* listener, StepRecordStore& records,
        StepParseResult& result)
        : m_input(input), m_reader(&m_input), m_size(size), m_listener(listener), m_records(records), m_result(result)
    {
    }

    void Run();

private:
    // Byte access on the reader's buffer; the reader fetches when it runs out. Bytes
    // come as signed values (0x80 and above negative, 0xFF like the end: -1).
    int Peek();
    // Moves past the byte that Peek answered.
    void Consume();
    // Skips white space and comments; the next byte, unread.
    int SkipSpace();
    // A word after white space: letters, digits, '_', '-' after the first byte, and a
    // ';' that directly follows. 0 when read; -1 at the end; the negative value of a
    // byte of 0x80 or more that stands first (nothing read).
    int ReadWord(std::string& word);
    int ReadInteger(int64_t& value);

    enum class Outcome { NextRecord, SectionClosed, InputEnded };
    // A section; false when the input ended inside it.
    bool Section(bool data);
    // A record from its entity name on: the name (or "ENDSEC;" instead), the
    // arguments and the character after them.
    Outcome Record(int64_t id, int line, bool data);
    void Arguments(int depth, bool topLevel);
    void Argument(int c, int depth);
    void Reference();
    void String();
    void Number();
    void Constant();
    void Typed(int depth);
    void ReportProgress();
    void ReadTrailer();

    // Declared before m_reader, which is constructed with its address and reads through it.
    CountingInput m_input;
    StreamReader m_reader;
    int64_t m_size;
    MKXProgressListener* m_listener;
    StepRecordStore& m_records;
    StepParseResult& m_result;
    // The per mille value last reported; starting at 0, it holds back the first call until a
    // thousandth of the input is fetched.
    int64_t m_reported = 0;

    std::string m_tape; // the record being read, in tape form
    std::string m_text; // the string, constant or word being read
    bool m_hasTag = false;
    bool m_hasGlobalId = false;
};

int Parser::Peek()
{
    // The cast makes 0xC3 come out as -61, so a caller can reject non-ASCII bytes and the end with
    // one test for negative values.
    if (m_reader.position < m_reader.end)
        return static_cast<signed char>(*m_reader.position);
    // Nothing before the position is read again: the buffer need not keep it.
    m_reader.mark = m_reader.position;
    return m_reader.PeekChar();
}

void Parser::Consume()
{
    // Must follow a Peek or SkipSpace that found a byte, because the buffer's end isn't checked
    // here.
    if (*m_reader.position++ == '\n')
        ++m_reader.line;
}

int Parser::SkipSpace()
{
    // Plain white space inside the buffer is handled here; a '/' that may open a comment, or the
    // end of the buffer, is left to the reader.
    while (m_reader.position < m_reader.end) {
        const char c = *m_reader.position;
        if (c == ' ' || c == '\r' || c == '\t' || c == '\n')
            Consume();
        else if (c != '/')
            return static_cast<signed char>(c);
        else
            break;
    }
    m_reader.mark = m_reader.position;
    return m_reader.SkipWhiteSpace();
}

int Parser::ReadWord(std::string& word)
{
    word.clear();
    int c = SkipSpace();
    if (c < 0)
        return c;
    while (IsWordByte(c = Peek()) || (c == '-' && !word.empty())) {
        word += static_cast<char>(c);
        Consume();
    }
    // Keeping the semicolon lets callers tell the keyword "ENDSEC;" from an entity name. If
    // another byte such as '(' stands first, the word stays empty and the result is still 0.
    if (c == ';') {
        word += ';';
        Consume();
    }
    return 0;
}

int Parser::ReadInteger(int64_t& value)
{
    m_reader.mark = m_reader.position;
    const int taken = m_reader.ReadInteger(value, 10);
    return taken < 0 ? taken : 0;
}

void Parser::Run()
{
    std::string word;
    if (ReadWord(word) != 0 || word != FileStart)
        Fail("File doesn't start with: " + std::string(FileStart));
    // A guess of 50 bytes per record, used only to reserve: 5,000,000 bytes make room for 100,000
    // records.
    m_records.Reserve(static_cast<size_t>(m_size / 50));
    while (SkipSpace() != -1) {
        ReadWord(word);
        if (word == "DATA;") {
            if (m_records.Size() > 0)
                Fail("Multiple data sections are not supported");
            // A false answer means the input ended inside the section; returning at once leaves
            // complete as it was.
            if (!Section(true))
                return;
        } else if (word == "HEADER;") {
            if (!Section(false))
                return;
        } else if (word == "END-ISO-10303-21;") {
            m_result.complete = true;
            ReadTrailer();
            return;
        } else {
            Fail("Unexpected input: " + word);
        }
    }
}

void Parser::ReadTrailer()
{
    m_reader.mark = m_reader.position;
    m_reader.Fill();
    m_result.trailer.assign(m_reader.position, m_reader.end);
}

bool Parser::Section(bool data)
{
    for (;;) {
        const int line = m_reader.line;
        int c = SkipSpace();
        if (c == -1)
            return false;
        // Header records have no id and keep -1; their "ENDSEC;" is recognised in Record, that of
        // a data section just below.
        int64_t id = -1;
        if (data) {
            if (c != '#') {
                ReadWord(m_text);
                if (m_text == "ENDSEC;")
                    return true;
                Fail("Expecting '#' current: " + Current(Peek()));
            }
            Consume();
            SkipSpace();
            if (const int code = ReadInteger(id); code < 0)
                Fail("Expected numeric integer, err: " + std::to_string(code));
            if ((c = SkipSpace()) != '=')
                Fail("Expecting '=' current: " + Current(c));
            Consume();
        }
        if (const Outcome outcome = Record(id, line, data); outcome != Outcome::NextRecord)
            return outcome == Outcome::SectionClosed;
    }
}

Parser::Outcome Parser::Record(int64_t id, int line, bool data)
{
    std::string& name = m_text;
    if (const int code = ReadWord(name); code < 0)
        Fail("Expected function name, err: " + std::to_string(code));
    if (name == "ENDSEC;")
        return Outcome::SectionClosed;
    if (const int c = SkipSpace(); c != '(')
        Fail("Expecting '(' current: " + Current(c));
    Consume();
    m_tape.clear();
    // The name must be interned now, since it refers to m_text, which the arguments will
    // overwrite. The tape then holds name index, line, arguments and End, the order in which the
    // header branch below reads it back.
    StepTape::PutUnsigned(m_tape, m_records.InternName(name));
    StepTape::PutUnsigned(m_tape, static_cast<uint64_t>(line));
    m_hasTag = false;
    m_hasGlobalId = false;
    Arguments(1, true);
    m_tape += static_cast<char>(StepTape::End);

    // The end of the input (or a byte 0xFF) may stand for the last ';'.
    const int after = Peek();
    if (after != ';' && after != -1) {
        Consume();
        Fail("Expecting ';' current: " + Current(Peek()));
    }
    if (data) {
        m_records.AddRead(id, m_tape, m_hasTag, m_hasGlobalId);
    } else {
        StepTape::Cursor cursor(reinterpret_cast<const uint8_t*>(m_tape.data()));
        StepRecord& record = m_result.header.emplace_back();
        record.name = m_records.NameOf(static_cast<uint32_t>(cursor.GetUnsigned()));
        record.line = static_cast<int32_t>(cursor.GetUnsigned());
        StepTape::GetArguments(cursor, record.arguments);
    }
    // The record just read is kept, but the section counts as unfinished.
    if (after == -1)
        return Outcome::InputEnded;
    Consume();
    // Moving on to the next record here lets Section note the line on which that record starts.
    SkipSpace();
    ReportProgress();
    return Outcome::NextRecord;
}

void Parser::ReportProgress()
{
    if (m_listener == nullptr || m_size <= 0)
        return;
    const int64_t fetched = m_input.Count();
    // The listener is called only when this whole number changes: 65,536 of 2,000,000 bytes give
    // 32. Bytes fetched into the buffer count, even if not parsed yet.
    const int64_t perMille = fetched * 1000 / m_size;
    if (perMille == m_reported)
        return;
    m_reported = perMille;
    if (!m_listener->SetProgressValue(static_cast<double>(fetched), static_cast<double>(m_size), 0))
        throw KXException(StepCodes::Aborted, "Aborted");
}

void Parser::Arguments(int depth, bool topLevel)
{
    // The outermost brackets are depth 1, so 64 levels pass and the 65th fails before the
    // recursion goes on.
    if (depth > StepCodes::MaxListDepth)
        Fail("Lists are nested deeper than " + std::to_string(StepCodes::MaxListDepth) + " levels");
    bool argumentSinceComma = false;
    size_t count = 0;
    for (;;) {
        const int c = SkipSpace();
        if (c == ')') {
            Consume();
            return;
        }
        // Bytes of 0x80 and above are negative too and stop here, so Argument gets only ASCII
        // values.
        if (c < 0)
            Fail("Encountered EOF during parsing arguments list");
        if (c == ',') {
            // In "(1,,2)" the first comma clears the flag and the second finds it cleared; "(,1)"
            // fails the same way.
            if (!argumentSinceComma)
                Fail("Encountered double ,");
            Consume();
            argumentSinceComma = false;
            continue;
        }
        const size_t start = m_tape.size();
        Argument(c, depth);
        // The kind byte at start is tested before m_text, which holds this argument's text only if
        // it is a string; a list such as ('42') also leaves 42 there.
        if (topLevel && count == StepRecordStore::TagArgument && m_tape[start] == StepTape::String && IsTag(m_text))
            m_hasTag = true;
        if (topLevel && count == 0 && m_tape[start] == StepTape::String && IsGlobalId(m_text))
            m_hasGlobalId = true;
        argumentSinceComma = true;
        ++count;
    }
}

void Parser::Argument(int c, int depth)
{
    // The cases for a fixed opening byte consume it, so their helpers start behind it. Number and
    // Typed need their first byte and get it unread.
    switch (c) {
    case '$':
        Consume();
        m_tape += static_cast<char>(StepTape::Undefined);
        return;
    case '*':
        Consume();
        m_tape += static_cast<char>(StepTape::Omitted);
        return;
    case '#':
        Consume();
        return Reference();
    case '\'':
        Consume();
        return String();
    case '.':
        Consume();
        return Constant();
    case '(':
        Consume();
        m_tape += static_cast<char>(StepTape::List);
        Arguments(depth + 1, false);
        m_tape += static_cast<char>(StepTape::End);
        return;
    default:
        if (c == '-' || IsDigit(c))
            return Number();
        return Typed(depth);
    }
}

void Parser::Reference()
{
    SkipSpace();
    int64_t id = 0;
    const int code = ReadInteger(id);
    if (code == -1)
        Fail("Expected numeric integer, err: -1");
    if (code < 0) {
        // Not a number: the reference names id 0 and the rest up to ',' or ')' is passed over.
        m_reader.mark = m_reader.position;
        m_reader.SkipUntil(",)");
        id = 0;
    }
    m_tape += static_cast<char>(StepTape::Reference);
    StepTape::PutSigned(m_tape, id);
}

void Parser::String()
{
    m_text.clear();
    for (;;) {
        const int c = Peek();
        if (c < 0)
            Fail("Failed to parse string value");
        Consume();
        if (c == '\\') {
            // A reverse solidus takes the next byte into the text, except the one that
            // closes an encoded group "\X0\".
            const bool closesGroup = m_text.size() >= 2 && m_text.compare(m_text.size() - 2, 2, "X0") == 0;
            m_text += '\\';
            // In '\X2\00E9\X0\' the last reverse solidus follows "X0". Taking one more byte after
            // it would swallow the closing apostrophe, and the string would run on into the rest
            // of the record.
            if (closesGroup)
                continue;
            const int escaped = Peek();
            if (escaped < 0)
                Fail("Failed to parse string value");
            Consume();
            m_text += static_cast<char>(escaped);
        } else if (c != '\'') {
            m_text += static_cast<char>(c);
        } else if (Peek() == '\'') {
            Consume();
            // Both apostrophes stay, because the text keeps its encoded form: 'it''s' is stored as
            // it''s.
            m_text += "''";
        } else {
            break;
        }
    }
    StepTape::PutText(m_tape, StepTape::String, m_text);
}

void Parser::Number()
{
    m_reader.mark = m_reader.position;
    int64_t integer = 0;
    const int taken = m_reader.ReadInteger(integer, 10);
    if (taken < 0)
        Fail("Expected numeric , err: " + std::to_string(taken));
    // PeekChar is called on the reader directly because Peek may move the mark up to the position,
    // and the digits already taken could then not be read again. For "2.5" the integer 2 is read,
    // the '.' is seen, and reading restarts at the 2.
    const int after = m_reader.PeekChar();
    if (after != '.' && after != 'e') {
        m_tape += static_cast<char>(StepTape::Integer);
        StepTape::PutSigned(m_tape, integer);
        return;
    }
    // The same characters again, as a real; the mark kept them buffered.
    m_reader.position = m_reader.mark;
    double real = 0;
    m_reader.ReadDouble(real);
    StepTape::PutReal(m_tape, real);
}

void Parser::Constant()
{
    m_text.clear();
    // The opening full stop is already consumed, so ".T." gives "T". Only -1 ends the loop with an
    // error; other negative bytes are kept as text.
    for (int c; (c = Peek()) != '.'; Consume()) {
        if (c == -1)
            Fail("Failed to parse constant value");
        m_text += static_cast<char>(c);
    }
    Consume();
    StepTape::PutText(m_tape, StepTape::Constant, m_text);
}

void Parser::Typed(int depth)
{
    if (const int code = ReadWord(m_text); code < 0)
        Fail("Expected function name, err: " + std::to_string(code));
    if (m_text.empty())
        Fail("Function name is empty");
    const int c = SkipSpace();
    // The bare word "inf" stands for positive infinity, so it is settled before an opening bracket
    // is demanded.
    if (m_text == "inf") {
        StepTape::PutReal(m_tape, std::numeric_limits<double>::infinity());
        return;
    }
    if (c != '(')
        Fail("Expecting '(' current: " + Current(c));
    Consume();
    // Written before the arguments are read, because they reuse m_text.
    StepTape::PutText(m_tape, StepTape::Typed, m_text);
    Arguments(depth + 1, false);
    m_tape += static_cast<char>(StepTape::End);
}

} // namespace

void ParseStep(InputStream& input, int64_t size, MKXProgressListener* listener, StepRecordStore& records,
    StepParseResult& result)
{
    // The parser lives only for this call; records added before an exception are not taken back
    // here.
    Parser(input, size, listener, records, result).Run();
}
