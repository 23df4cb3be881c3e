/*
 * Forwards to a target held by pointer; an owned target must come from new, and it is deleted
 * without a Flush or Close from here.
 */
#include "Streams/FilterOutputStream.h"

FilterOutputStream::FilterOutputStream(OutputStream& target, bool ownsTarget)
    : m_target(&target)
    , m_ownsTarget(ownsTarget)
{
}

FilterOutputStream::~FilterOutputStream()
{
    if (m_ownsTarget)
        delete m_target;
}

void FilterOutputStream::Write(const char* data, size_t size)
{
    m_target->Write(data, size);
}

void FilterOutputStream::Close()
{
    m_target->Close();
}

void FilterOutputStream::Flush()
{
    m_target->Flush();
}
