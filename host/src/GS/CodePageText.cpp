#include "GS/CodePageText.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "Platform/AnsiCodePageVariable.h"
#include "Platform/IconvConverter.h"

namespace GS {

namespace {

// Converts what it can of [in, in + size) with a converter from the process's
// pool (the names of layers, pens and line types come one by one); answers false
// at an unconvertible sequence, leaving `in` and `size` at it.
bool Convert(Platform::IconvHandle& converter, const char*& in, std::size_t& size, std::string& out)
{
    char buffer[256];
    while (size > 0) {
        char* next = buffer;
        std::size_t room = sizeof(buffer);
        const int error = converter.Convert(const_cast<char**>(&in), &size, &next, &room);
        out.append(buffer, next - buffer);
        if (error != 0 && error != E2BIG)
            return false;
    }
    return true;
}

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
    constexpr const char* fallback = "CP1250";
    const std::string configured = Platform::AnsiCodePageVariable();
    if (configured.empty())
        return fallback;
    // A Windows code-page number, as the add-ons' library takes it too.
    const bool number = configured.size() <= 5 && configured.find_first_not_of("0123456789") == std::string::npos;
    if (number && std::atoi(configured.c_str()) == 0)
        return fallback;
    const std::string name = number ? "CP" + configured : configured;
    return Platform::AnsiCodePageVariableUsable(name, fallback) ? name : fallback;
}

std::u16string DecodeCodePage(std::string_view bytes, const std::string& codePage)
{
    Platform::PooledConverter converter("UTF-16LE", codePage);
    std::u16string text;
    const char* in = bytes.data();
    std::size_t size = bytes.size();
    std::string converted;
    while (size > 0) {
        if (converter.Handle().IsOpen() && Convert(converter.Handle(), in, size, converted))
            break;
        converted += ToBytes(std::u16string(1, static_cast<char16_t>(static_cast<unsigned char>(*in))));
        ++in;
        --size;
    }
    return ToUnits(converted);
}

std::string EncodeCodePage(std::u16string_view text, const std::string& codePage)
{
    Platform::PooledConverter converter(codePage, "UTF-16LE");
    const std::string units = ToBytes(text);
    const char* in = units.data();
    std::size_t size = units.size();
    std::string encoded;
    while (size > 0) {
        if (converter.Handle().IsOpen() && Convert(converter.Handle(), in, size, encoded))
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
