/*
 * Checks a compiled resource blob and indexes it for lookup by type and id. The constructor reads
 * the header, then each table entry, and takes over the list only when all have passed, so a bad
 * blob leaves the module invalid and empty. The entries are views into the blob, not copies.
 */
#include "GS/ResourceModule.h"

#include <cstring>

namespace GS {

namespace {

constexpr std::size_t kHeaderSize = 12;
constexpr std::size_t kEntrySize = 16;

UInt32 ReadUInt32(const unsigned char* at)
{
    // Reading byte by byte works at unaligned addresses and on any byte order.
    return static_cast<UInt32>(at[0]) | static_cast<UInt32>(at[1]) << 8 | static_cast<UInt32>(at[2]) << 16 |
           static_cast<UInt32>(at[3]) << 24;
}

} // namespace

ResourceModule::ResourceModule(const void* blob, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(blob);
    if (bytes == nullptr || size < kHeaderSize || std::memcmp(bytes, "KXRS", 4) != 0 || ReadUInt32(bytes + 4) != 1)
        return;
    const UInt32 count = ReadUInt32(bytes + 8);
    // Dividing avoids a product that could overflow. A 44-byte blob has room for (44 - 12) / 16 =
    // 2 entries, so a count of 3 is refused.
    if (count > (size - kHeaderSize) / kEntrySize)
        return;
    std::vector<ResourceEntry> entries;
    entries.reserve(count);
    for (UInt32 i = 0; i < count; ++i) {
        const unsigned char* entry = bytes + kHeaderSize + i * kEntrySize;
        const UInt32 offset = ReadUInt32(entry + 8);
        const UInt32 length = ReadUInt32(entry + 12);
        // The first test keeps the subtraction from wrapping. In a 100-byte blob, offset 90 with
        // length 10 passes and length 11 fails.
        if (offset > size || length > size - offset)
            return;
        entries.push_back({ReadUInt32(entry), static_cast<Int32>(ReadUInt32(entry + 4)),
            std::string_view(reinterpret_cast<const char*>(bytes) + offset, length)});
    }
    m_entries = std::move(entries);
    m_valid = true;
}

// Searches in table order, so the first of two entries with the same type and id wins.
std::optional<std::string_view> ResourceModule::Find(GSType type, Int32 id) const
{
    for (const ResourceEntry& entry : m_entries)
        if (entry.type == type && entry.id == id)
            return entry.data;
    return std::nullopt;
}

} // namespace GS
