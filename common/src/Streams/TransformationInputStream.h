#pragma once
// Reads its source through a transformation (decrypt, inflate, ...). Stream and
// transformation are each owned when given by pointer, borrowed by reference.
#include <cstdint>
#include <memory>

#include "Crypto/MTransformation.h"
#include "Library/DLLExport.h"
#include "Streams/FilterInputStream.h"

class TransformationPass;

class DLLExport TransformationInputStream : public FilterInputStream {
public:
    TransformationInputStream(InputStream& source, MTransformation& transformation);
    TransformationInputStream(InputStream& source, MTransformation* transformation);
    TransformationInputStream(InputStream* source, MTransformation& transformation);
    TransformationInputStream(InputStream* source, MTransformation* transformation);
    ~TransformationInputStream() override;

    int64_t Read(void* buffer, size_t size) override;
    // Resets the source, drops both buffers and resets the transformation.
    void Reset() override;

private:
    // Reads from the source until the raw buffer is full; returns the last result.
    int64_t FillRaw();

    std::unique_ptr<TransformationPass> m_pass;
};
