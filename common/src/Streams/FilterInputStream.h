#pragma once
// An input stream over another one (its source). Every operation forwards to the
// source unless a kind says otherwise. Destroying the filter closes the source,
// a borrowed one too, and deletes it when owned.
#include <cstdint>

#include "Library/DLLExport.h"
#include "Streams/InputStream.h"

class DLLExport FilterInputStream : public InputStream {
public:
    FilterInputStream(InputStream& source, bool ownsSource);
    ~FilterInputStream() override;
    FilterInputStream(const FilterInputStream&) = delete;
    FilterInputStream& operator=(const FilterInputStream&) = delete;

    int64_t Read(void* buffer, size_t size) override;
    int64_t ReadTimeout(void* buffer, size_t size, int timeoutMs) override;
    void Close() override;
    int64_t Skip(int64_t count) override;
    int64_t Available() override;
    void Reset() override;

protected:
    InputStream& Source() const { return *m_source; }

private:
    InputStream* m_source;
    bool m_ownsSource;
};
