/*
 * Characters gather in the put area until overflow passes them to the stream and starts the area
 * afresh.
 */
#include "Streams/OutputStreamBuffer.h"

#include "Diagnostics/exceptions.h"

OutputStreamBuffer::OutputStreamBuffer(OutputStream& stream)
    : m_stream(&stream)
    , m_owned(false)
    , m_area{}
{
    setp(m_area, m_area + AreaSize);
}

OutputStreamBuffer::OutputStreamBuffer(OutputStream* stream)
    : OutputStreamBuffer(*stream)
{
    m_owned = true;
}

OutputStreamBuffer::~OutputStreamBuffer()
{
    try {
        // This must come before the delete, because it still writes to the stream.
        overflow(traits_type::eof());
    } catch (...) {
        // Destructors report nothing.
    }
    if (m_owned)
        delete m_stream;
}

OutputStreamBuffer::int_type OutputStreamBuffer::overflow(int_type character)
{
    try {
        if (pptr() > pbase())
            m_stream->Write(pbase(), static_cast<size_t>(pptr() - pbase()));
        // The area is emptied only after Write has returned, so the characters are still held if
        // it throws.
        setp(m_area, m_area + AreaSize);
        if (traits_type::eq_int_type(character, traits_type::eof())) {
            m_stream->Flush();
            // Returning end of file would signal failure, so success is reported with another
            // value.
            return traits_type::not_eof(character);
        }
    } catch (const KXIOException&) {
        return traits_type::eof();
    }
    *pptr() = traits_type::to_char_type(character);
    pbump(1);
    return character;
}
