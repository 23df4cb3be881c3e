#pragma once
// The buffers and the pass that both transformation streams run: raw bytes wait
// in one buffer, a pass turns them into transformed bytes in the other. Each
// buffer holds 64 blocks of the transformation.
#include <cstddef>
#include <vector>

#include "Crypto/MTransformation.h"

class TransformationPass {
public:
    TransformationPass(MTransformation& transformation, bool ownsTransformation);
    ~TransformationPass();
    TransformationPass(const TransformationPass&) = delete;
    TransformationPass& operator=(const TransformationPass&) = delete;

    MTransformation& Transformation() const { return *m_transformation; }

    // Raw side.
    char* RawEnd() { return m_raw.data() + m_rawSize; }
    size_t RawRoom() const { return m_raw.size() - m_rawSize; }
    size_t RawSize() const { return m_rawSize; }
    void AddRaw(size_t count) { m_rawSize += count; }
    // Copies as much of `data` as fits; returns the count taken.
    size_t AppendRaw(const char* data, size_t size);

    // Transformed side.
    const char* Ready() const { return m_transformed.data() + m_readyBegin; }
    size_t ReadyCount() const { return m_readyEnd - m_readyBegin; }
    size_t TransformedCapacity() const { return m_transformed.size(); }
    // Copies up to `size` ready bytes out; returns the count.
    size_t TakeReady(char* out, size_t size);
    void DropReady() { m_readyBegin = m_readyEnd = 0; }

    // One pass over all raw bytes into the empty transformed buffer: consumed raw
    // bytes are dropped, produced bytes become ready. Returns the transformation's
    // result; a negative result throws KXException with that code while raw bytes
    // remain (with none left it is the normal end).
    int Run(size_t& produced);

    void Clear();

private:
    MTransformation* m_transformation;
    bool m_ownsTransformation;
    std::vector<char> m_raw;
    size_t m_rawSize;
    std::vector<char> m_transformed;
    size_t m_readyBegin;
    size_t m_readyEnd;
};
