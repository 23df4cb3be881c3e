// Raw deflate of members in memory: zlib reads back what it makes, output longer
// than the kept room arrives whole, and a deflater used again makes the same
// bytes as a new one (nothing of the previous member leaks into the next).
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Crypto/RawDeflater.h"

namespace {

std::string Inflated(const std::string& compressed, size_t expected)
{
    z_stream check {};
    EXPECT_EQ(inflateInit2(&check, -MAX_WBITS), Z_OK);
    std::string plain(expected + 1, '\0');
    check.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    check.avail_in = static_cast<uInt>(compressed.size());
    check.next_out = reinterpret_cast<Bytef*>(plain.data());
    check.avail_out = static_cast<uInt>(plain.size());
    EXPECT_EQ(inflate(&check, Z_FINISH), Z_STREAM_END);
    EXPECT_EQ(check.avail_in, 0u); // nothing after the end of the stream
    plain.resize(check.total_out);
    inflateEnd(&check);
    return plain;
}

// Bytes that do not compress: their deflate output is longer than the room a
// deflater keeps.
std::string Noise(size_t size, uint32_t seed)
{
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<char>(seed >> 24);
    }
    return bytes;
}

std::string Text(size_t lines)
{
    std::string text;
    for (size_t i = 0; i < lines; ++i)
        text += "layer " + std::to_string(i * 37 % 101) + " of the composite\n";
    return text;
}

} // namespace

TEST(RawDeflater, ReusedDeflaterMakesWhatANewOneMakes)
{
    struct Case {
        const char* what;
        std::string data;
    };
    const std::vector<Case> cases = {
        {"nothing", ""},
        {"one byte", "a"},
        {"text", Text(4000)},
        {"noise longer than the kept room", Noise(3 * RawDeflater::RoomSize + 17, 7)},
        {"text again, after the noise", Text(4000)},
        {"noise of exactly the kept room", Noise(RawDeflater::RoomSize, 9)},
    };
    RawDeflater reused;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string compressed = "left over from before";
        reused.Deflate(c.data.data(), c.data.size(), compressed);
        std::string fresh;
        RawDeflater().Deflate(c.data.data(), c.data.size(), fresh);
        EXPECT_EQ(compressed, fresh);
        EXPECT_EQ(Inflated(compressed, c.data.size()), c.data);
    }
}
