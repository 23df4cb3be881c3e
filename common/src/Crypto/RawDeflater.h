#pragma once
// Raw deflate (as in zip members) of bytes that are all in memory, at zlib's
// default level with its largest match finder. A deflater keeps its zlib state
// and its output room from one call to the next (the state is reset, not made
// again): compressing many members one after another asks for no fresh memory per
// member (threads share deflaters through an MTUtils::ObjectPool).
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

private:
    std::unique_ptr<z_stream> m_stream;
    std::unique_ptr<unsigned char[]> m_room;
};
