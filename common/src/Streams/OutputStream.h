#pragma once
// A byte sink. Write writes all bytes or throws (KXException).
#include <cstddef>
#include <string>

#include "Library/DLLExport.h"

class OutputStreamBuffer;

class DLLExport OutputStream {
public:
    virtual ~OutputStream();
    virtual void Write(const char* data, size_t size) = 0;
    virtual void Close();
    virtual void Flush();

    // One byte: the low 8 bits of the value.
    void WriteByte(int value);
    void WriteByte(unsigned char value);
    void WriteString(const std::string& text);

    // A standard stream buffer over this stream that owns it, or borrows it; the
    // caller deletes the buffer.
    OutputStreamBuffer* ToStreambuf();
    OutputStreamBuffer* ToStreambufRef();
};
