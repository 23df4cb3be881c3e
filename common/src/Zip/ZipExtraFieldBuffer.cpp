/*
 * Keeps a header's extra fields as one run of bytes and finds, removes and appends fields in it by
 * byte offset. Bytes sit in the inline array until a size above InlineSize moves them to the heap
 * block, and GetData picks whichever is in use. Offsets come from FindField and NextField, which
 * check bounds; FieldId, FieldSize and FieldData do not.
 */
#include "Zip/ZipExtraFieldBuffer.h"

#include <cstring>

#include "Diagnostics/exceptions.h"
#include "Library/utils.h"
#include "Zip/ZipErrors.h"

ZipExtraFieldBuffer::ZipExtraFieldBuffer(int sizeWidth)
    : m_sizeWidth(sizeWidth == 4 ? 4 : 2)
    , m_total(0)
    , m_inline{}
{
}

const unsigned char* ZipExtraFieldBuffer::GetData() const
{
    return m_block ? m_block.get() : m_inline;
}

unsigned char* ZipExtraFieldBuffer::GetData()
{
    return m_block ? m_block.get() : m_inline;
}

void ZipExtraFieldBuffer::Reserve(size_t size)
{
    // Once the heap block exists it stays in use, even after the content shrinks. It is allocated
    // at MaxSize, so it never grows again; callers check the limit first.
    if (size <= InlineSize || m_block)
        return;
    m_block.reset(new unsigned char[MaxSize]);
    std::memcpy(m_block.get(), m_inline, m_total);
}

void ZipExtraFieldBuffer::Assign(const unsigned char* data, size_t size)
{
    if (size > MaxSize)
        throw KXException(ZipErrors::TooLongForHeader, "");
    Reserve(size);
    if (size > 0)
        std::memcpy(GetData(), data, size);
    m_total = size;
}

bool ZipExtraFieldBuffer::IsWholeField(long offset) const
{
    // The header must lie inside the block before FieldSize may read its size word.
    if (offset < 0 || static_cast<size_t>(offset) + HeaderLength() > m_total)
        return false;
    return static_cast<size_t>(offset) + HeaderLength() + FieldSize(offset) <= m_total;
}

uint16_t ZipExtraFieldBuffer::FieldId(long offset) const
{
    return CUtils::GetLittleEndian16(GetData() + offset);
}

size_t ZipExtraFieldBuffer::FieldSize(long offset) const
{
    const unsigned char* header = GetData() + offset + 2;
    return m_sizeWidth == 4 ? CUtils::GetLittleEndian32(header) : CUtils::GetLittleEndian16(header);
}

const unsigned char* ZipExtraFieldBuffer::FieldData(long offset) const
{
    return GetData() + offset + HeaderLength();
}

long ZipExtraFieldBuffer::FindField(uint16_t id) const
{
    for (long offset = IsWholeField(0) ? 0 : -1; offset >= 0; offset = NextField(offset))
        if (FieldId(offset) == id)
            return offset;
    return -1;
}

long ZipExtraFieldBuffer::NextField(long offset) const
{
    if (!IsWholeField(offset))
        return -1;
    const long next = offset + static_cast<long>(HeaderLength() + FieldSize(offset));
    return IsWholeField(next) ? next : -1;
}

void ZipExtraFieldBuffer::RemoveField(long offset)
{
    // Afterwards the same offset holds the field that followed, so a walk goes on from there, not
    // from NextField.
    if (!IsWholeField(offset))
        return;
    const size_t length = HeaderLength() + FieldSize(offset);
    unsigned char* data = GetData();
    std::memmove(data + offset, data + offset + length, m_total - static_cast<size_t>(offset) - length);
    m_total -= length;
}

unsigned char* ZipExtraFieldBuffer::AddField(uint16_t id, size_t size)
{
    const size_t length = HeaderLength() + size;
    if (m_total + length > MaxSize || (m_sizeWidth == 2 && size > 0xFFFF))
        return nullptr;
    // May move the bytes, so pointers taken earlier can go stale. With 2-byte sizes, 276 data
    // bytes fill an empty inline array (4 + 276 = 280); 277 move to the heap.
    Reserve(m_total + length);
    unsigned char* header = GetData() + m_total;
    CUtils::PutLittleEndian16(header, id);
    if (m_sizeWidth == 4)
        CUtils::PutLittleEndian32(header + 2, static_cast<unsigned int>(size));
    else
        CUtils::PutLittleEndian16(header + 2, static_cast<unsigned short>(size));
    std::memset(header + HeaderLength(), 0, size);
    m_total += length;
    return header + HeaderLength();
}
