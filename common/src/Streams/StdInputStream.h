#pragma once
// Reads a standard library input stream, owned (by pointer) or borrowed (by
// reference).
#include <cstdint>
#include <istream>

#include "Library/DLLExport.h"
#include "Streams/InputStream.h"

class DLLExport StdInputStream : public InputStream {
public:
    explicit StdInputStream(std::istream& stream);
    explicit StdInputStream(std::istream* stream);
    ~StdInputStream() override;
    StdInputStream(const StdInputStream&) = delete;
    StdInputStream& operator=(const StdInputStream&) = delete;

    int64_t Read(void* buffer, size_t size) override;
    // Seeks `count` from the current position; returns the distance moved.
    int64_t Skip(int64_t count) override;
    // Back to the start; a stream that cannot seek throws.
    void Reset() override;

private:
    std::istream* m_stream;
    bool m_owned;
};
