/*
 * Pulls bytes from a source, transforms them and hands them out in whatever sizes the caller asks
 * for. Read first serves what an earlier pass left ready; when that runs out it lets FillRaw top
 * up the raw input and runs another pass. Passes run only once the ready bytes are used up,
 * because a pass overwrites them.
 */
#include "Streams/TransformationInputStream.h"

#include "Streams/TransformationPass.h"

TransformationInputStream::TransformationInputStream(InputStream& source, MTransformation& transformation)
    : FilterInputStream(source, false)
    , m_pass(std::make_unique<TransformationPass>(transformation, false))
{
}

// The pointer is dereferenced at once, so it must not be null; the true flag makes the pass delete
// the transformation.
TransformationInputStream::TransformationInputStream(InputStream& source, MTransformation* transformation)
    : FilterInputStream(source, false)
    , m_pass(std::make_unique<TransformationPass>(*transformation, true))
{
}

TransformationInputStream::TransformationInputStream(InputStream* source, MTransformation& transformation)
    : FilterInputStream(*source, true)
    , m_pass(std::make_unique<TransformationPass>(transformation, false))
{
}

TransformationInputStream::TransformationInputStream(InputStream* source, MTransformation* transformation)
    : FilterInputStream(*source, true)
    , m_pass(std::make_unique<TransformationPass>(*transformation, true))
{
}

// Defined here because the header only forward-declares TransformationPass, and unique_ptr needs
// the complete type to delete it.
TransformationInputStream::~TransformationInputStream() = default;

int64_t TransformationInputStream::FillRaw()
{
    // Returned unchanged when the buffer is already full, so that Read does not mistake this for a
    // source that had nothing.
    int64_t result = 1;
    while (m_pass->RawRoom() > 0) {
        result = Source().Read(m_pass->RawEnd(), m_pass->RawRoom());
        if (result <= 0)
            break;
        m_pass->AddRaw(static_cast<size_t>(result));
    }
    return result;
}

int64_t TransformationInputStream::Read(void* buffer, size_t size)
{
    if (size == 0)
        return 0;
    auto* out = static_cast<char*>(buffer);
    size_t handed = 0;
    for (;;) {
        handed += m_pass->TakeReady(out + handed, size - handed);
        if (handed == size)
            return static_cast<int64_t>(handed);
        // Nothing is ready now: refill and transform until something comes out,
        // the input is used up or the transformation reports its end.
        int result = 0;
        int64_t sourceResult = 0;
        size_t produced = 0;
        do {
            sourceResult = FillRaw();
            // A pass may consume input and yield nothing yet; the loop then refills and runs
            // again.
            result = m_pass->Run(produced);
        } while (result > 0 && produced == 0);
        if (m_pass->ReadyCount() == 0) {
            if (handed > 0)
                return static_cast<int64_t>(handed);
            // A source that had nothing this time has not ended: neither has this stream.
            return sourceResult == 0 ? 0 : -1;
        }
    }
}

void TransformationInputStream::Reset()
{
    Source().Reset();
    // Without this, bytes buffered before the reset would come out ahead of the restarted data.
    m_pass->Clear();
    m_pass->Transformation().Reset();
}
