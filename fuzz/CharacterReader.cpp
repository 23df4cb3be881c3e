// The character reader over arbitrary text, in memory and through a stream that
// hands out small pieces: tokens, numbers, comments and moves back and forth.
// The first byte chooses the reader, the piece size, the quote and the base.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "Formats/Reader.h"
#include "Formats/StreamReader.h"
#include "Formats/StringReader.h"
#include "Streams/InputStream.h"

namespace {

class PieceStream : public InputStream {
public:
    PieceStream(const std::string& data, size_t step) : m_data(data), m_step(step) {}
    // Gives at most m_step bytes a call and -1 once the data is used up: 7 bytes with a step of 3
    // arrive as 3, 3, 1, then -1.
    int64_t Read(void* buffer, size_t size) override
    {
        if (m_position >= m_data.size())
            return -1;
        const size_t count = std::min({size, m_step, m_data.size() - m_position});
        std::memcpy(buffer, m_data.data() + m_position, count);
        m_position += count;
        return static_cast<int64_t>(count);
    }

private:
    // Held by reference, so the string has to outlive the stream.
    const std::string& m_data;
    size_t m_step;
    size_t m_position = 0;
};

void Drive(Reader& reader, uint8_t flags, bool markFollows, size_t budget)
{
    const char quote = (flags & 0x10) != 0 ? '\'' : '"';
    const int base = (flags & 0x20) != 0 ? 0 : 16;
    if ((flags & 0x40) != 0)
        reader.SetWhiteSpace(" ,\t\r\n");
    std::string token;
    double number = 0;
    int64_t integer = 0;
    for (size_t step = 0; step < budget && !reader.IsEnd(); ++step) {
        // Keeps the mark at the current position before each operation; otherwise Drive leaves it
        // alone.
        if (markFollows)
            reader.mark = reader.position;
        const char* before = reader.position;
        const int line = reader.line;
        switch (step % 5) {
        case 0:
            reader.ReadToken(token, quote);
            break;
        case 1:
            reader.ReadDouble(number);
            break;
        case 2:
            reader.ReadInteger(integer, base);
            break;
        case 3:
            reader.SkipWhiteSpace();
            break;
        default:
            // Goes back and then forward by the same distance: 1 at step 4, 0 at step 9, 2 at step
            // 14.
            reader.Move(-static_cast<int>(step % 3));
            reader.Move(static_cast<int>(step % 3));
            break;
        }
        // An operation that consumed nothing would meet the same character again, so one character
        // is skipped to keep the loop moving.
        if (reader.position == before && reader.line == line)
            reader.NextChar();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t flags = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    // Grows with the input and bounds the loop even if the reader never reports its end: 10 bytes
    // allow 56 steps.
    const size_t budget = 4 * size + 16;
    if ((flags & 0x80) == 0) {
        StringReader reader(text.c_str());
        Drive(reader, flags, false, budget);
    } else {
        // The low three bits give pieces of 1 to 8 bytes; the added 1 rules out an empty piece,
        // which would never advance the stream.
        PieceStream stream(text, 1 + (flags & 0x07));
        StreamReader reader(&stream);
        Drive(reader, flags, (flags & 0x08) != 0, budget);
    }
    return 0;
}
