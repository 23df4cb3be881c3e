/*
 * Runs zlib over a byte stream in steps, compressing or decompressing as chosen at construction.
 * Transform limits how much input a step sees and passes it to DeflateStep or InflateStep; both go
 * through Step, which makes the zlib call and turns what is left over into byte counts. Start and
 * End bracket the life of the zlib state, which carries over between calls until Reset or
 * destruction.
 */
#include "Crypto/ZlibTransformation.h"

#include <zlib.h>

#include <cstring>

#include "Diagnostics/exceptions.h"

ZlibTransformation::ZlibTransformation(bool compress, bool raw)
    : m_raw(raw)
    , m_compress(compress)
    , m_level(Z_DEFAULT_COMPRESSION)
    , m_stream(new z_stream)
{
    // The destructor does not run when a constructor throws, so the stream has to be deleted here.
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
    // zlib takes a negative window size as the request for raw deflate data.
    const int windowBits = m_raw ? -MAX_WBITS : MAX_WBITS;
    const int result = m_compress
        ? deflateInit2(m_stream, m_level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY)
        : inflateInit2(m_stream, windowBits);
    if (result != Z_OK)
        throw KXException(result, "Zlib initialization failed");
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
    // With half = 8, 40 bytes make 5 halves and 32 are offered; 17 make 3 and 16 are offered; 16
    // or fewer go in whole. A shortened input thus never drops below one block and cannot look
    // like the end.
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
    // Input that zlib left unread is not remembered; the caller offers it again, going by the
    // consumed count.
    m_stream->next_in = nullptr;
    m_stream->avail_in = 0;
    return result;
}

int ZlibTransformation::DeflateStep(const unsigned char* in, int inSize, unsigned char* out, int* outSize)
{
    // When the room fills before the stream is finished, further short calls carry on with the
    // rest.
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
        // The offset keeps the result negative even for Z_NEED_DICT, which is 2 and becomes -4094;
        // Z_DATA_ERROR, -3, becomes -4099.
        return result - InflateErrorBase;
    default:
        return consumed;
    }
}
