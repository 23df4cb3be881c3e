/*
 * Formats an entry key into a bounded buffer and answers it as a string.
 */
#include "Wire/EntryNames.h"

#include <algorithm>
#include <cstdio>

namespace KorvexBase {

std::string EntryName(const EntryKey& key)
{
    char buffer[kEntryNameBytes];
    const char* name = key.name != nullptr ? key.name : "";
    const int length = key.index >= 0 ? std::snprintf(buffer, sizeof buffer, "%s_%d", name, key.index)
                                      : std::snprintf(buffer, sizeof buffer, "%s", name);
    if (length < 0)
        return std::string();
    // snprintf answers the uncut length: 70 for a 70-character name, of which the buffer holds 63
    // and the NUL.
    return std::string(buffer, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof buffer - 1));
}

} // namespace KorvexBase
