#pragma once
// The pairs of a DXF file, grouped by the section that holds them, and the objects
// (one table record or entity each) cut from a section's pairs.
//
// Every pair's value text lies in the buffer of the TDXFSections that read it, so
// pairs, groups and objects are valid only while that TDXFSections lives.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "DXF/DXFBlockAllocator.h"

// One group-code/value pair of a DXF file.
struct TDXFPair {
    // The value line as written, without its line end; NUL-terminated.
    const char* value = nullptr;
    // The 1-based number of the file line that holds the value (saturated).
    int32_t lineNumber = 0;
    int32_t code = 0;
};

// Consecutive pairs: the groups of one entity or record.
using TDXFGroups = std::span<const TDXFPair>;
// One object: its pairs from its group 0 pair (the type name) on; the first object
// of a section may begin with another pair.
using TDXFObject = TDXFGroups;
using TDXFObjectList = std::vector<TDXFObject>;

// The sections the reader knows, by number.
namespace DXFSection {
constexpr int Header = 0;
constexpr int Classes = 1;
constexpr int Tables = 2;
constexpr int Blocks = 3;
constexpr int Entities = 4;
constexpr int Objects = 5;
constexpr int ThumbnailImage = 6;
constexpr int Count = 7;
} // namespace DXFSection

// The pairs of one section, in one array.
using TDXFPairList = std::vector<TDXFPair, TDXFBlockAllocator<TDXFPair>>;

// What reading a file gives: the pairs of each known section in file order (two
// sections of one name share one list) and the buffer their values live in.
struct TDXFSections {
    std::array<TDXFPairList, DXFSection::Count> pairs;
    // The file's bytes, one NUL after them; each stored value's line end is
    // overwritten with a NUL in place.
    std::vector<char, TDXFBlockAllocator<char>> buffer;
};
