#include "Streams/TransformationOutputStream.h"

#include "Streams/TransformationPass.h"
#include "Diagnostics/exceptions.h"

TransformationOutputStream::TransformationOutputStream(OutputStream& target, MTransformation& transformation)
    : FilterOutputStream(target, false)
    , m_pass(std::make_unique<TransformationPass>(transformation, false))
    , m_flushed(false)
{
}

TransformationOutputStream::TransformationOutputStream(OutputStream& target, MTransformation* transformation)
    : FilterOutputStream(target, false)
    , m_pass(std::make_unique<TransformationPass>(*transformation, true))
    , m_flushed(false)
{
}

TransformationOutputStream::TransformationOutputStream(OutputStream* target, MTransformation& transformation)
    : FilterOutputStream(*target, true)
    , m_pass(std::make_unique<TransformationPass>(transformation, false))
    , m_flushed(false)
{
}

TransformationOutputStream::TransformationOutputStream(OutputStream* target, MTransformation* transformation)
    : FilterOutputStream(*target, true)
    , m_pass(std::make_unique<TransformationPass>(*transformation, true))
    , m_flushed(false)
{
}

TransformationOutputStream::~TransformationOutputStream()
{
    try {
        Flush();
    } catch (...) {
        // Destructors report nothing; callers that care flush first.
    }
}

bool TransformationOutputStream::RunPasses()
{
    const size_t inputBlock = static_cast<size_t>(m_pass->Transformation().GetInputBlockSize());
    const size_t capacity = m_pass->TransformedCapacity();
    bool progressed = false;
    for (;;) {
        const size_t input = m_pass->RawSize();
        size_t produced = 0;
        const int result = m_pass->Run(produced);
        if (result < 0)
            return progressed; // the transformation's end, with no raw bytes left
        if (produced > 0)
            Target().Write(m_pass->Ready(), produced);
        m_pass->DropReady();
        if (result == 0 && produced == 0)
            return progressed;
        progressed = true;
        const bool outputFull = produced == capacity;
        // Go on while whole blocks wait, or while an end-of-data pass (short input)
        // or a pass that consumed nothing still fills the output: more may follow.
        if (!(m_pass->RawSize() >= inputBlock || (input < inputBlock && outputFull) || (result == 0 && outputFull)))
            return progressed;
    }
}

void TransformationOutputStream::Write(const char* data, size_t size)
{
    m_flushed = false;
    while (size > 0) {
        const size_t taken = m_pass->AppendRaw(data, size);
        data += taken;
        size -= taken;
        if (m_pass->RawRoom() == 0 && !RunPasses())
            throw KXException(0, "Transformation takes no more data");
    }
}

void TransformationOutputStream::Flush()
{
    if (m_flushed)
        return;
    const size_t pending = m_pass->RawSize();
    while (m_pass->RawSize() > 0)
        if (!RunPasses())
            break;
    // A pass with less than one input block is the end-of-data signal: when the
    // last pass had a whole number of blocks, one more (empty) pass gives it.
    const size_t inputBlock = static_cast<size_t>(m_pass->Transformation().GetInputBlockSize());
    if (inputBlock == 0 || pending % inputBlock == 0)
        RunPasses();
    m_pass->Clear();
    m_flushed = true;
    Target().Flush();
}

void TransformationOutputStream::Close()
{
    Target().Close();
}
