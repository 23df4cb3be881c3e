#pragma once
// Copy loops and fixed-size numbers over streams.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Library/DLLExport.h"
#include "Streams/InputStream.h"
#include "Streams/OutputStream.h"

class DLLExport Streams {
public:
    // Everything up to the end of the stream.
    static std::string ReadStream(InputStream& in);
    // The same, appended to `text` (whose room is reused): the bytes that the
    // stream says are available go straight into it, without a copy.
    static void ReadStream(InputStream& in, std::string& text);
    // Reads up to `size` bytes into the buffer: through short reads, until the end
    // of the stream or a long run of empty reads. Returns the count read.
    static size_t ReadUpTo(InputStream& in, void* buffer, size_t size);
    // Reads exactly `size` bytes, through short and empty reads as ReadUpTo does;
    // false when the stream ends first. With a positive `timeoutMs` every read
    // waits (ReadTimeout) at most for what is left of that time, counted from the
    // call, and the time passing also gives false.
    static bool ReadExactly(InputStream& in, void* buffer, size_t size, int timeoutMs = 0);
    // Copies `count` bytes (a negative count: up to the end) and returns the number
    // copied. Short reads are fine; with a count, a source that ends before it is
    // reached throws "transfer error".
    static int64_t Transfer(InputStream& in, OutputStream& out, int64_t count);
    static void WriteUint32(OutputStream& out, uint32_t value, bool bigEndian);
    static void WriteUint64(OutputStream& out, uint64_t value, bool bigEndian);
};
