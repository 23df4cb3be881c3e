#include "GS/CodePageText.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iconv.h>
#include <map>
#include <mutex>
#include <vector>

namespace GS {

namespace {

// The free converters by direction, closed when the process ends.
struct ConverterPool {
    ~ConverterPool()
    {
        for (const auto& [direction, converters] : free)
            for (const iconv_t cd : converters)
                iconv_close(cd);
    }

    std::mutex mutex;
    std::map<std::string, std::vector<iconv_t>> free;
};

ConverterPool& Pool()
{
    static ConverterPool pool;
    return pool;
}

// An iconv conversion of one direction. Converters stay open between
// conversions: opening one loads the code page's conversion module, which costs
// far more than converting a short text (the names of layers, pens and line
// types go through here one by one). A conversion takes a free converter of its
// direction from the pool (or opens one) and gives it back reset to its initial
// state; only converters that opened are kept, so the pool holds no more
// directions than iconv knows.
class Converter {
public:
    Converter(const std::string& to, const std::string& from) : m_direction(to + '\n' + from)
    {
        {
            std::lock_guard<std::mutex> lock(Pool().mutex);
            std::vector<iconv_t>& free = Pool().free[m_direction];
            if (!free.empty()) {
                m_cd = free.back();
                free.pop_back();
                return;
            }
        }
        m_cd = iconv_open(to.c_str(), from.c_str());
    }
    ~Converter()
    {
        if (!IsOpen())
            return;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        std::lock_guard<std::mutex> lock(Pool().mutex);
        Pool().free[m_direction].push_back(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool IsOpen() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts what it can of [in, in + size); answers false at an unconvertible
    // sequence, leaving `in` and `size` at it.
    bool Convert(const char*& in, std::size_t& size, std::string& out)
    {
        char buffer[256];
        while (size > 0) {
            char* next = buffer;
            std::size_t room = sizeof(buffer);
            const std::size_t done = iconv(m_cd, const_cast<char**>(&in), &size, &next, &room);
            out.append(buffer, next - buffer);
            if (done == static_cast<std::size_t>(-1) && errno != E2BIG)
                return false;
        }
        return true;
    }

private:
    std::string m_direction;
    iconv_t m_cd;
};

std::u16string ToUnits(const std::string& littleEndian)
{
    std::u16string units(littleEndian.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(littleEndian[2 * i]) |
                                         static_cast<unsigned char>(littleEndian[2 * i + 1]) << 8);
    return units;
}

std::string ToBytes(std::u16string_view units)
{
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (const char16_t unit : units) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

} // namespace

std::string DefaultCodePage()
{
    const char* configured = std::getenv("KORVEX_ANSI_CODEPAGE");
    return configured != nullptr && *configured != '\0' ? configured : "CP1250";
}

std::u16string DecodeCodePage(std::string_view bytes, const std::string& codePage)
{
    Converter converter("UTF-16LE", codePage);
    std::u16string text;
    const char* in = bytes.data();
    std::size_t size = bytes.size();
    std::string converted;
    while (size > 0) {
        if (converter.IsOpen() && converter.Convert(in, size, converted))
            break;
        converted += ToBytes(std::u16string(1, static_cast<char16_t>(static_cast<unsigned char>(*in))));
        ++in;
        --size;
    }
    return ToUnits(converted);
}

std::string EncodeCodePage(std::u16string_view text, const std::string& codePage)
{
    Converter converter(codePage, "UTF-16LE");
    const std::string units = ToBytes(text);
    const char* in = units.data();
    std::size_t size = units.size();
    std::string encoded;
    while (size > 0) {
        if (converter.IsOpen() && converter.Convert(in, size, encoded))
            break;
        encoded.push_back('?');
        // Skip the whole character: a surrogate pair is two units.
        const std::size_t skip = size >= 4 && (static_cast<unsigned char>(in[1]) & 0xFC) == 0xD8 ? 4 : 2;
        in += std::min(skip, size);
        size -= std::min(skip, size);
    }
    return encoded;
}

} // namespace GS
