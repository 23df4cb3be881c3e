#pragma once
// Collects bytes and hands them to its target in writes of the buffer size.
// GetCount includes the bytes still buffered.
#include <cstdint>
#include <vector>

#include "Library/DLLExport.h"
#include "Streams/CountingOutputStream.h"

class DLLExport BufferedOutputStream : public CountingOutputStream {
public:
    BufferedOutputStream(OutputStream& target, bool ownsTarget, unsigned int bufferSize);
    // Hands pending bytes over (failures are not reported here: Flush first).
    ~BufferedOutputStream() override;

    void Write(const char* data, size_t size) override;
    // Pending bytes to the target, then the target's Flush.
    void Flush() override;
    int64_t GetCount() override;

private:
    void WritePending();

    std::vector<char> m_buffer;
    size_t m_fill;
};
