#include "Crypto/ZlibTransformation.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "Diagnostics/exceptions.h"

ZlibTransformation::ZlibTransformation(bool compress, bool raw)
    : m_raw(raw)
    , m_compress(compress)
    , m_level(Z_DEFAULT_COMPRESSION)
    , m_stream(new z_stream)
{
    try {
        Start();
    } catch (...) {
        delete m_stream;
        throw;
    }
}

ZlibTransformation::~ZlibTransformation()
{
    End();
    std::memset(m_stream, 0, sizeof *m_stream);
    delete m_stream;
}

void ZlibTransformation::Start()
{
    std::memset(m_stream, 0, sizeof *m_stream);
    const int windowBits = m_raw ? -MAX_WBITS : MAX_WBITS;
    const int result = m_compress
        ? deflateInit2(m_stream, m_level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY)
        : inflateInit2(m_stream, windowBits);
    if (result != Z_OK)
        throw KXException(result, "Zlib initialization failed");
}

namespace {

// One member's raw deflate state. A state per call rather than one kept per
// thread: a thread-local object with a destructor would outlive the library on
// the host's main thread, which unloads it.
struct RawDeflater {
    RawDeflater()
    {
        if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw KXException(0, "Zlib initialization failed");
    }
    ~RawDeflater() { deflateEnd(&stream); }
    RawDeflater(const RawDeflater&) = delete;
    RawDeflater& operator=(const RawDeflater&) = delete;

    z_stream stream {};
};

} // namespace

void ZlibTransformation::DeflateRaw(const char* data, size_t size, std::string& compressed)
{
    RawDeflater deflater;
    z_stream& stream = deflater.stream;
    // The bound holds the whole output, written straight into the result: the
    // calls below only ever finish it.
    compressed.resize(deflateBound(&stream, static_cast<uLong>(size)));
    // zlib counts a call's bytes in 32 bits: larger members go in parts.
    constexpr size_t Most = std::numeric_limits<uInt>::max();
    size_t produced = 0;
    int result = Z_OK;
    while (result == Z_OK) {
        const size_t offered = std::min(size, Most);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        stream.avail_in = static_cast<uInt>(offered);
        stream.next_out = reinterpret_cast<Bytef*>(compressed.data() + produced);
        stream.avail_out = static_cast<uInt>(std::min(compressed.size() - produced, Most));
        const uInt roomBefore = stream.avail_out;
        result = deflate(&stream, offered == size ? Z_FINISH : Z_NO_FLUSH);
        const size_t consumed = offered - stream.avail_in;
        data += consumed;
        size -= consumed;
        produced += roomBefore - stream.avail_out;
    }
    if (result != Z_STREAM_END) {
        compressed.clear();
        throw KXException(ErrorDeflateStream, "Deflate failed");
    }
    compressed.resize(produced);
}

void ZlibTransformation::End()
{
    if (m_compress)
        deflateEnd(m_stream);
    else
        inflateEnd(m_stream);
}

void ZlibTransformation::Reset()
{
    End();
    Start();
}

int ZlibTransformation::Transform(const unsigned char* in, int inSize, unsigned char* out, int* outSize)
{
    if (*outSize < GetOutputBlockSize()) {
        *outSize = 0;
        return ErrorOutputTooSmall;
    }
    if (inSize < 0)
        inSize = 0;
    // Keep the last (possibly partial) half-block of a long input back, so the
    // end of the data can still come as a call shorter than one input block.
    const int half = GetInputBlockSize() / 2;
    const int halves = (inSize + half - 1) / half;
    const int offered = halves > 2 ? (halves - 1) * half : inSize;
    return m_compress ? DeflateStep(in, offered, out, outSize) : InflateStep(in, offered, out, outSize);
}

int ZlibTransformation::Step(bool deflating, int flush, const unsigned char* in, int inSize, unsigned char* out,
    int* outSize, int* consumed)
{
    m_stream->next_in = const_cast<Bytef*>(in);
    m_stream->avail_in = static_cast<uInt>(inSize);
    m_stream->next_out = out;
    m_stream->avail_out = static_cast<uInt>(*outSize);
    const int result = deflating ? deflate(m_stream, flush) : inflate(m_stream, flush);
    *consumed = inSize - static_cast<int>(m_stream->avail_in);
    *outSize -= static_cast<int>(m_stream->avail_out);
    m_stream->next_in = nullptr;
    m_stream->avail_in = 0;
    return result;
}

int ZlibTransformation::DeflateStep(const unsigned char* in, int inSize, unsigned char* out, int* outSize)
{
    const int flush = inSize < GetInputBlockSize() ? Z_FINISH : Z_NO_FLUSH;
    int consumed = 0;
    if (Step(true, flush, in, inSize, out, outSize, &consumed) == Z_STREAM_ERROR) {
        *outSize = 0;
        return ErrorDeflateStream;
    }
    return consumed;
}

int ZlibTransformation::InflateStep(const unsigned char* in, int inSize, unsigned char* out, int* outSize)
{
    int consumed = 0;
    const int result = Step(false, Z_NO_FLUSH, in, inSize, out, outSize, &consumed);
    switch (result) {
    case Z_BUF_ERROR:
    case Z_MEM_ERROR:
    case Z_DATA_ERROR:
    case Z_NEED_DICT:
        *outSize = 0;
        return result - InflateErrorBase;
    default:
        return consumed;
    }
}
