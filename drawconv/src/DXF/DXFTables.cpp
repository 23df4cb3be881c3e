#include "DXF/DXFTables.h"

namespace {

// The first record that `matches`; null when none does.
template <typename Record, typename Predicate>
const Record* FirstMatch(const std::vector<Record>& records, Predicate matches)
{
    for (const Record& record : records)
        if (matches(record))
            return &record;
    return nullptr;
}

// The first record that `matches`, else the first record; null for an empty list.
template <typename Record, typename Predicate>
const Record* FirstMatchOrFirst(const std::vector<Record>& records, Predicate matches)
{
    const Record* found = FirstMatch(records, matches);
    if (found == nullptr && !records.empty())
        return &records.front();
    return found;
}

template <typename Record>
const Record* FindByName(const std::vector<Record>& records, const std::wstring& name)
{
    return FirstMatchOrFirst(records, [&name](const Record& record) { return record.name == name; });
}

} // namespace

const TDXFLayer* TDXFTables::FindLayer(const std::wstring& name) const
{
    return FindByName(layers, name);
}

const TDXFLineType* TDXFTables::FindLineType(const std::wstring& lineTypeName, const std::wstring& layerName) const
{
    if (!lineTypeName.empty())
        return FindByName(lineTypes, lineTypeName);
    // Here a layer that is missing does not stand in for the first one.
    const TDXFLayer* layer = FirstMatch(layers, [&layerName](const TDXFLayer& record) { return record.name == layerName; });
    if (layer == nullptr || layer->lineTypeName.empty())
        return lineTypes.empty() ? nullptr : &lineTypes.front();
    return FindByName(lineTypes, layer->lineTypeName);
}

const TDXFTextStyle* TDXFTables::FindTextStyleByHandle(int64_t handle) const
{
    return FirstMatchOrFirst(textStyles, [handle](const TDXFTextStyle& style) {
        return (style.handle != -1 ? style.handle : style.secondaryHandle) == handle;
    });
}

const TDXFDimStyle* TDXFTables::FindDimStyle(const std::wstring& name) const
{
    return FindByName(dimStyles, name);
}
