#pragma once
// The block of extra fields of one zip header: fields of a 2-byte id, a size word
// (2 bytes in headers, 4 in the ZIP64 end record's extensible data) and data.
// Blocks of up to 280 bytes stay inline; larger ones use one 64 KiB block.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

class ZipExtraFieldBuffer {
public:
    static constexpr size_t InlineSize = 280;
    static constexpr size_t MaxSize = 65535;

    // `sizeWidth`: 2 or 4 bytes for the size word of each field.
    explicit ZipExtraFieldBuffer(int sizeWidth = 2);
    ZipExtraFieldBuffer(const ZipExtraFieldBuffer&) = delete;
    ZipExtraFieldBuffer& operator=(const ZipExtraFieldBuffer&) = delete;

    // Replaces the block by `size` bytes; more than MaxSize throws
    // KXException(ZipErrors::TooLongForHeader).
    void Assign(const unsigned char* data, size_t size);
    void Clear() { m_total = 0; }

    size_t Total() const { return m_total; }
    const unsigned char* GetData() const;
    unsigned char* GetData();
    // The whole block as bytes.
    std::string_view Bytes() const { return {reinterpret_cast<const char*>(GetData()), m_total}; }

    // Offsets of field headers, or -1. The walk stops at a field that would reach
    // past the end of the block.
    long FindField(uint16_t id) const;
    long NextField(long offset) const;
    uint16_t FieldId(long offset) const;
    size_t FieldSize(long offset) const;
    const unsigned char* FieldData(long offset) const;

    // Removes the field at `offset`; the rest moves down.
    void RemoveField(long offset);
    // Appends a field with `size` bytes of data (zeros) and returns its data, or
    // null when the block would pass MaxSize.
    unsigned char* AddField(uint16_t id, size_t size);

private:
    size_t HeaderLength() const { return 2 + static_cast<size_t>(m_sizeWidth); }
    // A field header that lies whole inside the block, and its data too.
    bool IsWholeField(long offset) const;
    void Reserve(size_t size);

    int m_sizeWidth;
    size_t m_total;
    unsigned char m_inline[InlineSize];
    std::unique_ptr<unsigned char[]> m_block;
};
