/*
 * Parses a string-list resource into strings of its own, so the list does not depend on the data
 * afterwards. A malformed resource gives no list at all, while a byte count of 0 gives a valid,
 * empty one.
 */
#include "GS/StringList.h"

namespace GS {

std::optional<StringList> StringList::Parse(std::string_view data)
{
    if (data.size() < 4)
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const std::size_t count = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::size_t>(bytes[3]) << 24;
    // Bytes beyond the count are allowed and ignored.
    if (count > data.size() - 4)
        return std::nullopt;
    std::string_view texts = data.substr(4, count);
    StringList list;
    while (!texts.empty()) {
        const std::size_t end = texts.find('\0');
        if (end == std::string_view::npos)
            return std::nullopt;
        // An empty string still becomes an item and keeps its number: "a", NUL, NUL gives "a" and
        // "".
        list.m_items.emplace_back(texts.substr(0, end));
        texts.remove_prefix(end + 1);
    }
    return list;
}

std::optional<std::string> StringList::Item(std::size_t number) const
{
    if (number < 1 || number > m_items.size())
        return std::nullopt;
    return m_items[number - 1];
}

} // namespace GS
