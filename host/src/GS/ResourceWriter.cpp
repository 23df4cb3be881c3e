/*
 * Collects resources and serialises them into one blob: header, entry table, then the data. Add
 * only stores an item; Build works out the offsets and can be called again after more items are
 * added. The static functions make contents that can be passed to Add.
 */
#include "GS/ResourceWriter.h"

namespace GS {

namespace {

void AppendUInt32(std::string& out, UInt32 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

} // namespace

void ResourceWriter::Add(GSType type, Int32 id, std::string data)
{
    m_items.push_back({type, id, std::move(data)});
}

std::string ResourceWriter::Build() const
{
    std::string blob = "KXRS";
    AppendUInt32(blob, 1);
    AppendUInt32(blob, static_cast<UInt32>(m_items.size()));
    // The data starts after the 12 header bytes and 16 bytes per entry. With two items that is 12
    // + 32 = 44; if the first holds 5 bytes, the second starts at 49.
    std::size_t offset = blob.size() + 16 * m_items.size();
    for (const Item& item : m_items) {
        AppendUInt32(blob, item.type);
        AppendUInt32(blob, static_cast<UInt32>(item.id));
        AppendUInt32(blob, static_cast<UInt32>(offset));
        AppendUInt32(blob, static_cast<UInt32>(item.data.size()));
        offset += item.data.size();
    }
    // Must run in the same order as the table loop, or the offsets written there would point at
    // the wrong data.
    for (const Item& item : m_items)
        blob += item.data;
    return blob;
}

std::string ResourceWriter::StringListData(const std::vector<std::string>& strings)
{
    std::string texts;
    for (const std::string& text : strings) {
        texts += text;
        texts.push_back('\0');
    }
    std::string data;
    // Counts bytes, terminators included, not strings: "ab" and "c" give 5.
    AppendUInt32(data, static_cast<UInt32>(texts.size()));
    return data + texts;
}

std::string ResourceWriter::ModuleIdData(UInt32 developerId, UInt32 localId)
{
    std::string data;
    AppendUInt32(data, developerId);
    AppendUInt32(data, localId);
    return data;
}

} // namespace GS
