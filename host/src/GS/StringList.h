#pragma once
// Reads a string-list resource ('STRS'): a 32-bit little-endian byte count, then
// that many bytes of NUL-terminated UTF-8 strings. Items are numbered from 1. A
// count beyond the data or an unterminated last string makes the list invalid.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "GS/HostLibsExport.h"

namespace GS {

class KXHostLibsExport StringList {
public:
    static std::optional<StringList> Parse(std::string_view data);

    std::size_t GetSize() const { return m_items.size(); }
    // Item `number` (1-based); nothing when out of range.
    std::optional<std::string> Item(std::size_t number) const;

private:
    std::vector<std::string> m_items;
};

} // namespace GS
