#pragma once
// An input stream that can move to an absolute position.
#include <cstdint>

#include "Library/DLLExport.h"
#include "Streams/InputStream.h"

class DLLExport SeekableInputStream : public InputStream {
public:
    ~SeekableInputStream() override;
    // Moves to `position` (clamped by the kind); returns the new position.
    virtual int64_t Seek(int64_t position) = 0;
};
