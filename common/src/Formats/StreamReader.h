#pragma once
// A Reader over an InputStream (borrowed), through a buffer on the library heap
// that starts at 4096 bytes. Fetching keeps the bytes from the mark on: the buffer
// doubles when they fill it, so it grows as long as the mark stays far behind the
// position.
#include <cstddef>

#include "Formats/Reader.h"
#include "Library/DLLExport.h"

class InputStream;

class DLLExport StreamReader : public Reader {
public:
    static constexpr size_t InitialBufferSize = 4096;

    explicit StreamReader(InputStream* stream);
    ~StreamReader() override;
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;

    size_t GetBufferSize() const { return m_size; }

protected:
    // Throws KXException "Keep length is larger than data" when asked to keep more
    // than it holds; stream errors pass through (the bytes kept stay readable).
    const char* FetchData(size_t keep, size_t* length) override;

private:
    InputStream* m_stream;
    char* m_buffer;
    size_t m_size;
    size_t m_valid = 0;
};
