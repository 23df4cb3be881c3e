#pragma once
// A standard stream buffer that collects characters in a 1024-byte put area and
// writes them to an OutputStream when the area is full, on overflow with end of
// file (which also flushes the stream) and when the buffer is destroyed.
// Flushing the standard stream does not pass bytes on. Owns the stream when
// given by pointer, borrows it by reference.
#include <streambuf>

#include "Library/DLLExport.h"
#include "Streams/OutputStream.h"

class DLLExport OutputStreamBuffer : public std::basic_streambuf<char> {
public:
    explicit OutputStreamBuffer(OutputStream& stream);
    explicit OutputStreamBuffer(OutputStream* stream);
    ~OutputStreamBuffer() override;
    OutputStreamBuffer(const OutputStreamBuffer&) = delete;
    OutputStreamBuffer& operator=(const OutputStreamBuffer&) = delete;

protected:
    int_type overflow(int_type character) override;

private:
    static constexpr int AreaSize = 1024;

    OutputStream* m_stream;
    bool m_owned;
    char m_area[AreaSize];
};
