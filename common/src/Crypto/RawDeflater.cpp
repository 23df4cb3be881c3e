#include "Crypto/RawDeflater.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

#include "Crypto/ZlibTransformation.h"
#include "Diagnostics/exceptions.h"

RawDeflater::RawDeflater()
    : m_stream(std::make_unique<z_stream>())
    , m_room(std::make_unique_for_overwrite<unsigned char[]>(RoomSize))
{
    // The most memory zlib takes for its match finder (a hash table twice the
    // default's, 128 KB more per deflater): fewer collisions, about 5 % less time
    // for the same level, most of it on data that does not compress.
    if (deflateInit2(m_stream.get(), Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY)
        != Z_OK)
        throw KXException(0, "Zlib initialization failed");
}

RawDeflater::~RawDeflater()
{
    deflateEnd(m_stream.get());
}

void RawDeflater::Deflate(const char* data, size_t size, std::string& compressed)
{
    compressed.clear();
    z_stream& stream = *m_stream;
    if (deflateReset(&stream) != Z_OK)
        throw KXException(ZlibTransformation::ErrorDeflateStream, "Deflate failed");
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
