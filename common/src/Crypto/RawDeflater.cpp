#include "Crypto/RawDeflater.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "Crypto/ZlibTransformation.h"
#include "Diagnostics/exceptions.h"

RawDeflater::RawDeflater()
    : m_stream(std::make_unique<z_stream>())
    , m_room(std::make_unique_for_overwrite<unsigned char[]>(RoomSize))
    , m_level(Z_DEFAULT_COMPRESSION)
{
    if (deflateInit2(m_stream.get(), m_level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw KXException(0, "Zlib initialization failed");
}

RawDeflater::~RawDeflater()
{
    deflateEnd(m_stream.get());
}

bool RawDeflater::LooksIncompressible(const char* data, size_t size)
{
    if (size < SampledSize)
        return false;
    size_t counts[256] = {};
    const size_t starts[] = {0, size / 2 - SampleSize / 2, size - SampleSize};
    for (const size_t start : starts) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(data + start);
        for (size_t at = 0; at < SampleSize; ++at)
            ++counts[bytes[at]];
    }
    const double total = static_cast<double>(std::size(starts) * SampleSize);
    double entropy = 0;
    for (const size_t count : counts) {
        if (count != 0)
            entropy -= static_cast<double>(count) / total * std::log2(static_cast<double>(count) / total);
    }
    return entropy >= 0.97 * 8;
}

void RawDeflater::SetLevel(int level)
{
    // Right after a reset no data is pending, so nothing is flushed by the change.
    if (level != m_level && deflateParams(m_stream.get(), level, Z_DEFAULT_STRATEGY) != Z_OK)
        throw KXException(ZlibTransformation::ErrorDeflateStream, "Deflate failed");
    m_level = level;
}

void RawDeflater::Deflate(const char* data, size_t size, std::string& compressed)
{
    compressed.clear();
    z_stream& stream = *m_stream;
    if (deflateReset(&stream) != Z_OK)
        throw KXException(ZlibTransformation::ErrorDeflateStream, "Deflate failed");
    SetLevel(LooksIncompressible(data, size) ? Z_NO_COMPRESSION : Z_DEFAULT_COMPRESSION);
    // zlib counts a call's input in 32 bits: larger data goes in parts.
    constexpr size_t Most = std::numeric_limits<uInt>::max();
    int result = Z_OK;
    while (result == Z_OK) {
        if (stream.avail_in == 0) {
            const size_t offered = std::min(size, Most);
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
            stream.avail_in = static_cast<uInt>(offered);
            data += offered;
            size -= offered;
        }
        stream.next_out = m_room.get();
        stream.avail_out = static_cast<uInt>(RoomSize);
        result = deflate(&stream, size == 0 ? Z_FINISH : Z_NO_FLUSH);
        compressed.append(reinterpret_cast<const char*>(m_room.get()), RoomSize - stream.avail_out);
    }
    if (result != Z_STREAM_END) {
        compressed.clear();
        throw KXException(ZlibTransformation::ErrorDeflateStream, "Deflate failed");
    }
}
