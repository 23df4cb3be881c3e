#pragma once
// One entry of a folder listing.
#include <cstdint>
#include <string>

struct DirEntry {
    // Bit of `attributes` that marks a folder.
    static constexpr uint32_t AttributeDirectory = 0x10;

    std::wstring name;     // the entry's own name, without folder
    int64_t size = 0;      // bytes
    // Time of the last write. CUtils::GetEntriesInDirectory gives milliseconds since
    // 1601-01-01 UTC; CUtils::FileInfo gives seconds since 1970-01-01 UTC.
    int64_t modified = 0;
    // Attribute bits: 0x01 read-only, 0x02 hidden (name begins with '.'), 0x10
    // folder, 0x80 none of the others, 0x400 symbolic link. CUtils::FileInfo sets
    // only the folder bit.
    uint32_t attributes = 0;
};
