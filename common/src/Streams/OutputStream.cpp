/*
 * The helpers here all end in the subclass's Write, while Close and Flush do nothing unless
 * overridden.
 */
#include "Streams/OutputStream.h"

#include "Streams/OutputStreamBuffer.h"

OutputStream::~OutputStream() = default;

void OutputStream::Close()
{
}

void OutputStream::Flush()
{
}

void OutputStream::WriteByte(int value)
{
    const char byte = static_cast<char>(value & 0xFF);
    Write(&byte, 1);
}

void OutputStream::WriteByte(unsigned char value)
{
    // The cast picks the int overload; without it this method would call itself without end.
    WriteByte(static_cast<int>(value));
}

void OutputStream::WriteString(const std::string& text)
{
    Write(text.data(), text.size());
}

OutputStreamBuffer* OutputStream::ToStreambuf()
{
    return new OutputStreamBuffer(this);
}

OutputStreamBuffer* OutputStream::ToStreambufRef()
{
    return new OutputStreamBuffer(*this);
}
