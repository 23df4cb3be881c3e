#pragma once
// Reads bytes in memory. The data pointer and size are taken at construction:
// the bytes must outlive the stream, and later changes of a source string are
// not seen.
#include <cstdint>
#include <string>

#include "Library/DLLExport.h"
#include "Streams/SeekableInputStream.h"

class DLLExport StringInputStream : public SeekableInputStream {
public:
    explicit StringInputStream(const std::string& text);
    explicit StringInputStream(std::string&& text) = delete; // would dangle
    StringInputStream(const char* data, size_t size);

    // Copies what remains, up to `size`; -1 when nothing was copied.
    int64_t Read(void* buffer, size_t size) override;
    // Moves backwards at most to the start, forwards at most to the end; returns
    // the signed distance.
    int64_t Skip(int64_t count) override;
    // The bytes remaining, or -1 when none remain.
    int64_t Available() override;
    void Reset() override;
    int64_t Seek(int64_t position) override;

private:
    const char* m_data;
    int64_t m_size;
    int64_t m_position;
};
