/*
 * Turns STEP records into text in a string buffer and passes the buffer to the stream in large
 * pieces. A record comes either as a StepRecord, written by Arguments and the recursive Argument,
 * or as a tape, written straight from its tokens by AppendTapeArguments; both ways must give the
 * same text for the same argument. The buffer's size is tested only after Text and after a
 * finished record, and no destructor empties it, so a caller has to end with Flush. CheckWritable
 * stands apart: none of the writing methods calls it.
 */
#include "Ifc/StepWriter.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "Diagnostics/exceptions.h"
#include "Ifc/StepRecordStore.h"
#include "Ifc/StepTape.h"
#include "Streams/OutputStream.h"

namespace {

// The buffer goes to the stream once it holds this much.
constexpr size_t FlushSize = size_t{256} << 10;
// What the buffer holds from the start: it grows from there to the flush size
// with a large file, and a small file does not set up the whole flush size.
constexpr size_t InitialBufferSize = size_t{16} << 10;
constexpr const char* LineBreak = "\r\n";

// The longest value, -9223372036854775808, takes 20 characters, so 24 are enough and the result
// needs no error check.
void AppendInteger(std::string& out, int64_t value)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

// The text is copied as it stands, with no apostrophe doubled, so it must arrive in its encoded
// form.
void AppendEnclosed(std::string& out, char mark, std::string_view text)
{
    out += mark;
    out.append(text.data(), text.size());
    out += mark;
}

bool IsWritable(double value)
{
    return std::isfinite(value) || value == std::numeric_limits<double>::infinity();
}

bool HoldsUnwritableReal(const std::vector<StepArgument>& arguments)
{
    for (const StepArgument& argument : arguments) {
        if (argument.kind == StepArgument::EReal && !IsWritable(argument.real))
            return true;
        if ((argument.kind == StepArgument::EList || argument.kind == StepArgument::ETyped)
            && HoldsUnwritableReal(argument.items))
            return true;
    }
    return false;
}

// A complex entity instance: no name, and partial instances only.
bool IsComplexInstance(const StepRecord& record)
{
    // Without arguments the loop below would find nothing to object to, so the empty case is
    // refused first.
    if (!record.name.empty() || record.arguments.empty())
        return false;
    for (const StepArgument& argument : record.arguments)
        if (argument.kind != StepArgument::ETyped)
            return false;
    return true;
}

// The arguments up to the next End token, separated by commas.
void AppendTapeArguments(std::string& out, StepTape::Cursor& cursor)
{
    bool first = true;
    // GetToken consumes the End token too, so a nested call leaves the cursor just behind its own
    // list and the outer loop goes on from there.
    for (StepTape::Token token; (token = cursor.GetToken()) != StepTape::End; first = false) {
        if (!first)
            out += ',';
        // Each case must read exactly the values that its token carries; one left unread would be
        // taken for the next token.
        switch (token) {
        case StepTape::Omitted:
            out += '*';
            break;
        case StepTape::String:
            AppendEnclosed(out, '\'', cursor.GetText());
            break;
        case StepTape::Integer:
            AppendInteger(out, cursor.GetSigned());
            break;
        case StepTape::Real:
            StepWriter::AppendReal(out, cursor.GetReal());
            break;
        case StepTape::Constant:
            AppendEnclosed(out, '.', cursor.GetText());
            break;
        case StepTape::Reference:
            out += '#';
            AppendInteger(out, cursor.GetSigned());
            break;
        case StepTape::List:
        case StepTape::Typed:
            if (token == StepTape::Typed)
                out.append(cursor.GetText());
            out += '(';
            AppendTapeArguments(out, cursor);
            out += ')';
            break;
        default:
            out += '$';
            break;
        }
    }
}

} // namespace

StepWriter::StepWriter(OutputStream& out)
    : m_out(out)
{
    m_buffer.reserve(InitialBufferSize);
}

void StepWriter::CheckWritable(const StepRecord& record)
{
    if (!HoldsUnwritableReal(record.arguments))
        return;
    std::string message = "A real that cannot be written (NaN or negative infinity) stands in record ";
    // A negative id is left out of the message, which then names the record only.
    if (record.id >= 0) {
        message += '#';
        message += std::to_string(record.id);
        message += ' ';
    }
    message += record.name;
    throw KXException(0, message.c_str());
}

void StepWriter::AppendReal(std::string& out, double value)
{
    // Infinity is handled first because to_chars would give "inf" and the steps below would make
    // it "inf.".
    if (std::isinf(value)) {
        out += value > 0 ? "inf" : "-inf";
        return;
    }
    char text[40];
    // With 13 significant digits, the sum 0.1 + 0.2 comes out as 0.3. The value 0.00001 comes as
    // "1e-05": the mantissa "1" gets its full stop, then "E" and "-05" follow, giving "1.E-05".
    // Without an exponent, 123456 simply becomes "123456.".
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 13);
    const std::string_view form(text, static_cast<size_t>(result.ptr - text));
    const size_t exponent = form.find('e');
    const std::string_view mantissa = form.substr(0, exponent);
    out.append(mantissa);
    if (mantissa.find('.') == std::string_view::npos)
        out += '.';
    if (exponent != std::string_view::npos) {
        out += 'E';
        out.append(form.substr(exponent + 1));
    }
}

void StepWriter::Text(std::string_view text)
{
    m_buffer.append(text);
    FlushWhenFull();
}

void StepWriter::Id(int64_t id)
{
    m_buffer += '#';
    AppendInteger(m_buffer, id);
    m_buffer += '=';
}

void StepWriter::Arguments(const StepRecord& record)
{
    // Decided for the whole record before its first argument is written. A nameless record with id
    // 5 and the typed arguments A(1) and B(2) becomes "#5=(A(1)B(2));", while a single argument of
    // another kind among them brings the commas back.
    const bool separated = !IsComplexInstance(record);
    m_buffer += '(';
    for (size_t index = 0; index < record.arguments.size(); ++index) {
        if (index > 0 && separated)
            m_buffer += ',';
        Argument(record.arguments[index]);
    }
    m_buffer += ");";
    m_buffer += LineBreak;
    FlushWhenFull();
}

void StepWriter::Argument(const StepArgument& argument)
{
    switch (argument.kind) {
    case StepArgument::EOmitted:
        m_buffer += '*';
        return;
    case StepArgument::EString:
        AppendEnclosed(m_buffer, '\'', argument.text);
        return;
    case StepArgument::EInteger:
        AppendInteger(m_buffer, argument.integer);
        return;
    case StepArgument::EReal:
        AppendReal(m_buffer, argument.real);
        return;
    case StepArgument::EConstant:
        AppendEnclosed(m_buffer, '.', argument.text);
        return;
    case StepArgument::EReference:
        m_buffer += '#';
        AppendInteger(m_buffer, argument.integer);
        return;
    case StepArgument::EList:
    case StepArgument::ETyped:
        // Items at this level are separated by commas in both kinds; the form without commas
        // exists only for a record's own arguments.
        if (argument.kind == StepArgument::ETyped)
            m_buffer += argument.text;
        m_buffer += '(';
        for (size_t index = 0; index < argument.items.size(); ++index) {
            if (index > 0)
                m_buffer += ',';
            Argument(argument.items[index]);
        }
        m_buffer += ')';
        return;
    default:
        m_buffer += '$';
        return;
    }
}

void StepWriter::HeaderRecord(const StepRecord& record)
{
    m_buffer += record.name;
    Arguments(record);
}

void StepWriter::DataRecord(const StepRecord& record)
{
    Id(record.id);
    m_buffer += record.name;
    Arguments(record);
}

void StepWriter::DataRecord(const StepRecordStore& records, size_t position)
{
    const StepRecordStore::View view = records.At(position);
    if (view.record != nullptr)
        return DataRecord(*view.record);
    // The tape begins with the index of the name, then a number that is not used here, then the
    // arguments up to End. Both branches below must read past that number, or it would be taken
    // for the first token.
    StepTape::Cursor cursor(view.tape);
    const std::string& name = records.NameOf(static_cast<uint32_t>(cursor.GetUnsigned()));
    if (name.empty()) {
        // Possibly a complex instance, whose separators depend on all its arguments.
        StepRecord record;
        record.id = view.id;
        cursor.GetUnsigned();
        StepTape::GetArguments(cursor, record.arguments);
        return DataRecord(record);
    }
    cursor.GetUnsigned();
    Id(view.id);
    m_buffer += name;
    m_buffer += '(';
    AppendTapeArguments(m_buffer, cursor);
    m_buffer += ");";
    m_buffer += LineBreak;
    FlushWhenFull();
}

void StepWriter::FlushWhenFull()
{
    // The test comes only between records or texts, so the buffer can pass 262144 bytes by the
    // length of the last one.
    if (m_buffer.size() >= FlushSize)
        Flush();
}

void StepWriter::Flush()
{
    if (m_buffer.empty())
        return;
    // If Write throws, clear is not reached and the text stays in the buffer.
    m_out.Write(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
}
