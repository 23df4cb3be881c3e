#pragma once
// The compact form in which a STEP model keeps the records it read: one byte
// string per record, a token byte per argument followed by its value. It takes
// about as many bytes as the record's text in the file, where the argument tree of
// StepArgument values takes several times that (see StepRecordStore).
//
// A record's bytes: the interned name number and the line (unsigned LEB128), then
// its arguments and an End token. Integers and references are zigzag LEB128,
// reals their 8 bytes, texts a LEB128 length and the bytes; a list or typed value
// holds its items up to an End token. Internal to the library.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "Ifc/StepArgument.h"

namespace StepTape {

enum Token : uint8_t {
    Undefined = 0,
    Omitted = 1,
    String = 2,
    Integer = 3,
    Real = 4,
    Constant = 5,
    Reference = 6,
    List = 7,
    Typed = 8,
    End = 9,
};

inline void PutUnsigned(std::string& out, uint64_t value)
{
    while (value >= 0x80) {
        out += static_cast<char>(static_cast<uint8_t>(value) | 0x80);
        value >>= 7;
    }
    out += static_cast<char>(value);
}

inline void PutSigned(std::string& out, int64_t value)
{
    PutUnsigned(out, (static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63));
}

inline void PutText(std::string& out, Token token, std::string_view text)
{
    out += static_cast<char>(token);
    PutUnsigned(out, text.size());
    out.append(text.data(), text.size());
}

inline void PutReal(std::string& out, double value)
{
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out += static_cast<char>(Real);
    out.append(bytes, sizeof bytes);
}

// Reads the bytes of one record; every Get moves past what it read. The bytes
// must have been written by the functions above.
class Cursor {
public:
    explicit Cursor(const uint8_t* position) : m_position(position) {}

    Token GetToken() { return static_cast<Token>(*m_position++); }
    uint64_t GetUnsigned()
    {
        uint64_t value = 0;
        for (int shift = 0;; shift += 7) {
            const uint8_t byte = *m_position++;
            value |= static_cast<uint64_t>(byte & 0x7F) << shift;
            if (byte < 0x80)
                return value;
        }
    }
    int64_t GetSigned()
    {
        const uint64_t value = GetUnsigned();
        return static_cast<int64_t>((value >> 1) ^ (~(value & 1) + 1));
    }
    double GetReal()
    {
        double value;
        std::memcpy(&value, m_position, sizeof value);
        m_position += sizeof value;
        return value;
    }
    std::string_view GetText()
    {
        const auto length = static_cast<size_t>(GetUnsigned());
        const auto* text = reinterpret_cast<const char*>(m_position);
        m_position += length;
        return {text, length};
    }

private:
    const uint8_t* m_position;
};

// Reads arguments up to the next End token into `arguments`.
void GetArguments(Cursor& cursor, std::vector<StepArgument>& arguments);
// Moves past one argument (a list or typed value with its items); false, past
// it, when the cursor is at an End token instead.
bool SkipArgument(Cursor& cursor);

} // namespace StepTape
