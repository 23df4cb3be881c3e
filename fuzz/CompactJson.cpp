// The compact JSON writer of the web API's answers against jsoncpp's stream writer
// built as the answers were built before ("indentation" empty, "commentStyle"
// "None"): for any JSON value the two write the same bytes, whether the text is
// asked for whole or handed to a stream buffer in pieces, and whether or not the
// process runs in a locale with a decimal comma. The input's bytes build the value:
// every kind, integers and reals of any bit pattern (NaN, the infinities, -0,
// subnormals), strings and member names of any bytes (NUL, control characters,
// broken and overlong UTF-8, encoded surrogates), static strings, sparse arrays,
// nesting.
#include <algorithm>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sstream>
#include <string>

#include <json/value.h>
#include <json/writer.h>

#include "Formats/CompactJsonWriter.h"

namespace {

constexpr int MaxDepth = 24;
constexpr unsigned MaxElements = 12;

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// Static texts that a value or a member name may refer to without a copy.
const char* const StaticTexts[] = { "", "name", "\xc3\xa9", "a\"b\\c", "\x7f\x01" };

class ValueSource {
public:
    ValueSource(const uint8_t* data, size_t size)
        : m_at(data)
        , m_end(data + size)
    {
    }

    Json::Value Value(int depth)
    {
        switch (Byte() % (depth >= MaxDepth ? 6 : 9)) {
        case 0:
            return Json::Value();
        case 1:
            return Json::Value(static_cast<Json::Int64>(Bits()));
        case 2:
            return Json::Value(static_cast<Json::UInt64>(Bits()));
        case 3:
            return Json::Value(Real());
        case 4:
            return Text();
        case 5:
            return Json::Value((Byte() & 1) != 0);
        case 6:
            return Array(depth);
        case 7:
            return Object(depth);
        default:
            return Empty();
        }
    }

private:
    uint8_t Byte() { return m_at < m_end ? *m_at++ : 0; }

    uint64_t Bits()
    {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = bits << 8 | Byte();
        return bits;
    }

    // Any bit pattern, or a short decimal such as a catalogue holds.
    double Real()
    {
        if (Byte() % 2 == 0) {
            const uint64_t bits = Bits();
            double real;
            std::memcpy(&real, &bits, sizeof(real));
            return real;
        }
        const auto whole = static_cast<int16_t>(Byte() << 8 | Byte());
        double scale = 1;
        for (int i = Byte() % 8; i > 0; --i)
            scale *= 10;
        return whole / scale;
    }

    std::string Bytes()
    {
        const size_t wanted = Byte() % 24;
        const size_t length = std::min(wanted, static_cast<size_t>(m_end - m_at));
        std::string bytes(reinterpret_cast<const char*>(m_at), length);
        m_at += length;
        return bytes;
    }

    Json::Value Text()
    {
        const uint8_t kind = Byte();
        if (kind % 4 == 0)
            return Json::Value(Json::StaticString(StaticTexts[kind / 4 % std::size(StaticTexts)]));
        return Json::Value(Bytes());
    }

    Json::Value Empty()
    {
        static const Json::ValueType Kinds[] = { Json::stringValue, Json::arrayValue, Json::objectValue, Json::realValue };
        return Json::Value(Kinds[Byte() % std::size(Kinds)]);
    }

    // Elements set in order, or at indices with gaps between them.
    Json::Value Array(int depth)
    {
        Json::Value array(Json::arrayValue);
        const unsigned count = Byte() % MaxElements;
        const bool sparse = Byte() % 4 == 0;
        for (unsigned i = 0; i < count; ++i) {
            const Json::ArrayIndex index = sparse ? array.size() + Byte() % 4 : array.size();
            array[index] = Value(depth + 1);
        }
        return array;
    }

    Json::Value Object(int depth)
    {
        Json::Value object(Json::objectValue);
        const unsigned count = Byte() % MaxElements;
        for (unsigned i = 0; i < count; ++i) {
            const uint8_t kind = Byte();
            Json::Value member = Value(depth + 1);
            if (kind % 4 == 0) {
                object[Json::StaticString(StaticTexts[kind / 4 % std::size(StaticTexts)])] = member;
            } else {
                const std::string name = Bytes();
                object[name] = member;
            }
        }
        return object;
    }

    const uint8_t* m_at;
    const uint8_t* m_end;
};

std::string JsoncppText(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["commentStyle"] = "None";
    return Json::writeString(builder, value);
}

std::string PiecesText(const Json::Value& value)
{
    std::stringbuf pieces;
    CompactJsonWriter::Write(value, pieces);
    return pieces.str();
}

// The C library's numbers with a decimal comma, if such a locale is installed.
bool UseCommaLocale()
{
    for (const char* name : { "de_DE.UTF-8", "cs_CZ.UTF-8", "de_DE.utf8", "cs_CZ.utf8" }) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ValueSource source(data, size);
    const Json::Value value = source.Value(0);
    const std::string expected = JsoncppText(value);
    Require(CompactJsonWriter::ToString(value) == expected);
    Require(PiecesText(value) == expected);
    if (UseCommaLocale()) {
        const bool same = JsoncppText(value) == expected && CompactJsonWriter::ToString(value) == expected;
        std::setlocale(LC_NUMERIC, "C");
        Require(same);
    }
    return 0;
}
