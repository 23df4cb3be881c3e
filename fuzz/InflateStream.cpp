// Compressed data as found in zip members and zlib streams, inflated through the
// transformation stream. The first byte picks raw deflate or the zlib format.
#include <cstdint>
#include <string>

#include "Crypto/ZlibTransformation.h"
#include "Streams/Streams.h"
#include "Streams/StringInputStream.h"
#include "Streams/TransformationInputStream.h"
#include "Diagnostics/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool raw = (data[0] & 1) != 0;
    const std::string compressed(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        TransformationInputStream in(new StringInputStream(compressed), new ZlibTransformation(false, raw));
        Streams::ReadStream(in);
    } catch (const KXException&) {
    }
    return 0;
}
