#pragma once
// Raw deflate (as in zip members) of bytes that are all in memory, at zlib's
// default level. A deflater keeps its zlib state and its output room from one
// call to the next (the state is reset, not made again): compressing many members
// one after another asks for no fresh memory per member (threads share deflaters
// through an MTUtils::ObjectPool).
//
// Bytes that deflate cannot shrink (compressed or random data) are written as the
// deflate stream's stored blocks (zlib's level 0) without the search for matches,
// which would find none and cost as much as on text: no longer than what the
// default level makes of them. They are recognised by samples of their start,
// middle and end whose bytes are spread so evenly (their entropy is at least 97 %
// of 8 bits a byte) that no code for single bytes could shrink them by 3 %.
#include <cstddef>
#include <memory>
#include <string>

#include "Library/DLLExport.h"

typedef struct z_stream_s z_stream;

class DLLExport RawDeflater {
public:
    // Bytes of output room kept between calls; longer output goes into the
    // result in steps of this size. Below the C library's threshold for memory
    // of its own mapping, which would be unmapped again (a flush on every
    // processor) when the deflater goes.
    static constexpr size_t RoomSize = 65536;

    RawDeflater();
    ~RawDeflater();
    RawDeflater(const RawDeflater&) = delete;
    RawDeflater& operator=(const RawDeflater&) = delete;

    // The raw deflate stream of `size` bytes at `data` into `compressed`
    // (replaced). Throws KXException(ZlibTransformation::ErrorDeflateStream)
    // when zlib fails.
    void Deflate(const char* data, size_t size, std::string& compressed);

    // Whether the bytes look incompressible (see above); data shorter than
    // SampledSize is never sampled.
    bool LooksIncompressible(const char* data, size_t size);

    static constexpr size_t SampleSize = 1024;
    static constexpr size_t SampledSize = 4 * SampleSize;

private:
    void SetLevel(int level);

    std::unique_ptr<z_stream> m_stream;
    std::unique_ptr<unsigned char[]> m_room;
    int m_level;
};
