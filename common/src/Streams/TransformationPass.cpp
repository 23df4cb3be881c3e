/*
 * Keeps raw input and transformed output in two fixed-size buffers and moves data between them one
 * transformation call at a time. Raw bytes gather until Run consumes some of them, while output is
 * taken from a moving start position. Run writes its output from the start of the buffer again, so
 * ready bytes have to be taken or dropped before it is called.
 */
#include "Streams/TransformationPass.h"

#include <algorithm>
#include <cstring>

#include "Diagnostics/exceptions.h"

namespace {
constexpr size_t BlocksPerBuffer = 64;
}

// With 16-byte input blocks the raw buffer holds 1024 bytes. A block size below 1 counts as 1, so
// neither buffer is ever empty.
TransformationPass::TransformationPass(MTransformation& transformation, bool ownsTransformation)
    : m_transformation(&transformation)
    , m_ownsTransformation(ownsTransformation)
    , m_raw(BlocksPerBuffer * static_cast<size_t>(std::max(transformation.GetInputBlockSize(), 1)))
    , m_rawSize(0)
    , m_transformed(BlocksPerBuffer * static_cast<size_t>(std::max(transformation.GetOutputBlockSize(), 1)))
    , m_readyBegin(0)
    , m_readyEnd(0)
{
}

TransformationPass::~TransformationPass()
{
    if (m_ownsTransformation)
        delete m_transformation;
}

size_t TransformationPass::AppendRaw(const char* data, size_t size)
{
    const size_t part = std::min(size, RawRoom());
    std::memcpy(RawEnd(), data, part);
    m_rawSize += part;
    return part;
}

size_t TransformationPass::TakeReady(char* out, size_t size)
{
    const size_t part = std::min(size, ReadyCount());
    std::memcpy(out, Ready(), part);
    m_readyBegin += part;
    if (m_readyBegin == m_readyEnd)
        m_readyBegin = m_readyEnd = 0;
    return part;
}

int TransformationPass::Run(size_t& produced)
{
    // Goes in as the output capacity and comes back as the byte count produced, which is clamped
    // below to keep the ready range inside the buffer.
    int room = static_cast<int>(m_transformed.size());
    const int result = m_transformation->Transform(reinterpret_cast<const unsigned char*>(m_raw.data()),
        static_cast<int>(m_rawSize), reinterpret_cast<unsigned char*>(m_transformed.data()), &room);
    if (result < 0) {
        produced = 0;
        if (m_rawSize > 0)
            throw KXException(result, "");
        return result;
    }
    produced = static_cast<size_t>(std::clamp(room, 0, static_cast<int>(m_transformed.size())));
    m_readyBegin = 0;
    m_readyEnd = produced;
    const size_t consumed = std::min(static_cast<size_t>(result), m_rawSize);
    // If 1000 of 1024 bytes were consumed, the last 24 move to the front and new input follows
    // them. The ranges can overlap, hence memmove.
    std::memmove(m_raw.data(), m_raw.data() + consumed, m_rawSize - consumed);
    m_rawSize -= consumed;
    return result;
}

void TransformationPass::Clear()
{
    m_rawSize = 0;
    m_readyBegin = m_readyEnd = 0;
}
