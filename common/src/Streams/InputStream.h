#pragma once
// A byte source. Read answers the number of bytes placed (at most `size`), 0 when
// nothing could be read this time and -1 at the end of the stream; failures are
// exceptions (KXException).
#include <cstddef>
#include <cstdint>
#include <string>

#include "Library/DLLExport.h"

class InputStreamBuffer;

class DLLExport InputStream {
public:
    // Copy loops that wait for -1 take this many results of 0 in a row as the end,
    // so a source that only ever answers "nothing" (a closed socket) ends them.
    static constexpr int MaxEmptyReads = 1000;

    virtual ~InputStream();
    virtual int64_t Read(void* buffer, size_t size) = 0;
    // Reads up to `size` bytes into `text` (cut to what was read; empty at the end).
    virtual int64_t ReadToString(std::string& text, size_t size);
    // A positive time-out is only supported by streams that override this.
    virtual int64_t ReadTimeout(void* buffer, size_t size, int timeoutMs);
    virtual void Close();
    // Consumes up to `count` bytes; returns the number consumed.
    virtual int64_t Skip(int64_t count);
    virtual int64_t Available();
    virtual void Reset();

    // A standard stream buffer over this stream that owns it, or borrows it; the
    // caller deletes the buffer.
    InputStreamBuffer* ToStreambuf();
    InputStreamBuffer* ToStreambufRef();
};
