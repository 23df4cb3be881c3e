#pragma once
// Writes through a transformation (encrypt, deflate, ...) into its target. Stream
// and transformation are each owned when given by pointer, borrowed by
// reference. Flush ends the transformed data (for deflate: the compressed stream
// is completed); writing afterwards starts new passes on the same transformation.
#include <memory>

#include "Crypto/MTransformation.h"
#include "Library/DLLExport.h"
#include "Streams/FilterOutputStream.h"

class TransformationPass;

class DLLExport TransformationOutputStream : public FilterOutputStream {
public:
    TransformationOutputStream(OutputStream& target, MTransformation& transformation);
    TransformationOutputStream(OutputStream& target, MTransformation* transformation);
    TransformationOutputStream(OutputStream* target, MTransformation& transformation);
    TransformationOutputStream(OutputStream* target, MTransformation* transformation);
    // Flushes (failures are not reported here: Flush first).
    ~TransformationOutputStream() override;

    void Write(const char* data, size_t size) override;
    void Flush() override;
    // Forwards to the target without flushing.
    void Close() override;

private:
    // Runs passes over the raw bytes and writes what they produce; false when
    // not one pass consumed or produced anything.
    bool RunPasses();

    std::unique_ptr<TransformationPass> m_pass;
    bool m_flushed;
};
