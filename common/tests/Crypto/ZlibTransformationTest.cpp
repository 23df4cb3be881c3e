/*
 * Tests the zlib transformation in both directions, raw and with the zlib wrapper, by feeding it
 * in buffer-sized calls and checking its output with zlib itself. Transform returns the number of
 * input bytes taken, or a negative result for an error or the end, and changes the room argument
 * from the space offered to the bytes produced. Input it does not take must be offered again.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>

#include "Crypto/ZlibTransformation.h"
#include "support/Hex.h"

namespace {

// Drives a transformation the way the streams do: whole 1024-byte buffers while
// data flows, then short calls until nothing more comes out.
std::string Drive(ZlibTransformation& zlib, const std::string& input)
{
    std::string output;
    std::string pending = input;
    unsigned char out[1024];
    // The bound turns a transformation that makes no progress into a failed comparison instead of
    // an endless loop.
    for (int guard = 0; guard < 100000; ++guard) {
        const size_t chunk = pending.size() < 1024 ? pending.size() : 1024;
        int room = sizeof out;
        const int consumed = zlib.Transform(reinterpret_cast<const unsigned char*>(pending.data()),
            static_cast<int>(chunk), out, &room);
        // A negative result also marks the normal end: an inflater with nothing left to do reports
        // Z_BUF_ERROR minus 4096.
        if (consumed < 0)
            break;
        output.append(reinterpret_cast<char*>(out), static_cast<size_t>(room));
        pending.erase(0, static_cast<size_t>(consumed));
        // A full output buffer may mean that more is waiting, and a chunk of 16 bytes or more is
        // not yet the closing short call. Input of exactly 16 bytes is therefore followed by a
        // call with none.
        if (pending.empty() && room < static_cast<int>(sizeof out) && chunk < 16)
            break;
    }
    return output;
}

std::string SampleText()
{
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "line " + std::to_string(i * 37 % 101) + " of the sample\n";
    return text;
}

} // namespace

TEST(ZlibTransformation, RawAndWrappedRoundTrips)
{
    const std::string samples[] = {"", "a", "short text", SampleText()};
    for (bool raw : {true, false}) {
        for (const std::string& sample : samples) {
            SCOPED_TRACE(std::string(raw ? "raw " : "zlib ") + std::to_string(sample.size()));
            ZlibTransformation deflater(true, raw);
            const std::string compressed = Drive(deflater, sample);
            // Even the empty sample must give 2 bytes, and the header check below needs them.
            ASSERT_GE(compressed.size(), 2u);
            // zlib's header is 78 9C for the default level; raw data has none.
            EXPECT_EQ(korvex::test::ToHex(compressed.substr(0, 2)) == "789c", !raw);

            // zlib itself reads it back.
            z_stream check{};
            ASSERT_EQ(inflateInit2(&check, raw ? -MAX_WBITS : MAX_WBITS), Z_OK);
            // The spare byte lets output that is too long show up in total_out, and it keeps the
            // buffer from being empty for the empty sample.
            std::string plain(sample.size() + 1, '\0');
            check.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
            check.avail_in = static_cast<uInt>(compressed.size());
            check.next_out = reinterpret_cast<Bytef*>(plain.data());
            check.avail_out = static_cast<uInt>(plain.size());
            EXPECT_EQ(inflate(&check, Z_FINISH), Z_STREAM_END);
            plain.resize(check.total_out);
            inflateEnd(&check);
            EXPECT_EQ(plain, sample);

            ZlibTransformation inflater(false, raw);
            EXPECT_EQ(Drive(inflater, compressed), sample);
        }
    }
}

TEST(ZlibTransformation, ResetStartsANewStream)
{
    ZlibTransformation deflater(true, true);
    const std::string first = Drive(deflater, "first");
    // Drive has run the first stream to its end, so the object needs this before it can make
    // another.
    deflater.Reset();
    EXPECT_EQ(Drive(deflater, "first"), first);
}

TEST(ZlibTransformation, ErrorResults)
{
    unsigned char in[16] = {};
    unsigned char out[64];
    ZlibTransformation deflater(true, true);
    // The stated room counts, not the size of the array: 15 bytes are refused although out holds
    // 64.
    int room = 15;
    EXPECT_EQ(deflater.Transform(in, 16, out, &room), -9);
    EXPECT_EQ(room, 0);

    // Not deflate data: zlib's Z_DATA_ERROR minus 4096.
    ZlibTransformation inflater(false, false);
    const std::string garbage(16, '\xFF');
    room = sizeof out;
    EXPECT_EQ(inflater.Transform(reinterpret_cast<const unsigned char*>(garbage.data()), 16, out, &room), -4099);
    EXPECT_EQ(room, 0);
    // Nothing to inflate: Z_BUF_ERROR minus 4096 (the end for the streams).
    ZlibTransformation idle(false, true);
    room = sizeof out;
    EXPECT_EQ(idle.Transform(in, 0, out, &room), -4101);
}

TEST(ZlibTransformation, LongInputsKeepTheirLastHalfBlockBack)
{
    unsigned char in[40] = {};
    unsigned char out[1024];
    struct Case {
        int inSize;
        int consumed;
    };
    // 40 bytes are 5 half-blocks: 4 are offered. 16 bytes (2 halves) go whole.
    for (const Case& c : {Case{40, 32}, Case{17, 16}, Case{16, 16}}) {
        // A new deflater for each case keeps data buffered by the previous one out of the count.
        ZlibTransformation deflater(true, true);
        int room = sizeof out;
        // Of 17 bytes the odd last one is left over, and the caller has to pass it in again, as
        // Drive does by erasing just the consumed part.
        EXPECT_EQ(deflater.Transform(in, c.inSize, out, &room), c.consumed) << c.inSize;
    }
}
