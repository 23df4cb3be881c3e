#pragma once
// A window of `length` bytes of its source, starting `offset` bytes after the
// source's current position (skipped at construction and on Reset).
#include <cstdint>

#include "Library/DLLExport.h"
#include "Streams/FilterInputStream.h"

class DLLExport PartialInputStream : public FilterInputStream {
public:
    PartialInputStream(InputStream& source, int64_t length, int64_t offset);
    PartialInputStream(InputStream* source, int64_t length, int64_t offset);

    // At most the rest of the window; -1 when the window is used up.
    int64_t Read(void* buffer, size_t size) override;
    // Clamped to the window, backwards to its start and forwards to its end.
    int64_t Skip(int64_t count) override;
    int64_t Available() override;
    // Resets the source and skips to the window again.
    void Reset() override;

private:
    void SkipToWindow();

    int64_t m_offset;
    int64_t m_length;
    int64_t m_position;
};
