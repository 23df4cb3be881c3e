#pragma once
// Names of add-on command entries: a value that stands once goes by its plain
// name ("guid"), an indexed one by the name, an underscore and the index N >= 0
// ("point_0"). Names are formatted into 64 bytes, so a longer one is cut to its
// first 63 characters.
#include <string>

#include "GS/GSTypes.h"

namespace KorvexBase {

constexpr std::size_t kEntryNameBytes = 64;

// Names an entry: a plain name, or with index >= 0 an indexed one.
struct EntryKey {
    const char* name = "";
    Int32 index = -1;
};

std::string EntryName(const EntryKey& key);

} // namespace KorvexBase
