#pragma once
// Passes bytes to its target and counts them.
#include <cstdint>

#include "Library/DLLExport.h"
#include "Streams/FilterOutputStream.h"

class DLLExport CountingOutputStream : public FilterOutputStream {
public:
    CountingOutputStream(OutputStream& target, bool ownsTarget);

    void Write(const char* data, size_t size) override;
    virtual int64_t GetCount();

private:
    int64_t m_count;
};
