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

#include "Platform/LargeBlockAllocator.h"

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
using TDXFPairList = Platform::TLargeBlockVector<TDXFPair>;

// Where a stored section's text lies in the buffer: [begin, end) in bytes.
struct TDXFTextRange {
    size_t begin = 0;
    size_t end = 0;
};

// What reading a file gives: the pairs of each known section in file order (two
// sections of one name share one list), the buffer their values live in, and
// where each stored section's text lies in it.
struct TDXFSections {
    // Gives the memory of a section's pairs before `next` (one of the section's)
    // and of the text their values lie in back to the system, where it is a large
    // block: a stage that walks a section front to back is done with it. What
    // was given back must never be read again; a pair that is not the section's,
    // or lies before the last call's, changes nothing.
    void ReleaseBefore(int section, const TDXFPair& next);

    std::array<TDXFPairList, DXFSection::Count> pairs;
    // The file's bytes, one NUL after them; each stored value's line end is
    // overwritten with a NUL in place.
    Platform::TLargeBlockVector<char> buffer;
    // Per section, its stored texts in file order.
    std::array<std::vector<TDXFTextRange>, DXFSection::Count> texts;
    // Per section, the page boundaries up to which ReleaseBefore has given back its
    // pairs (an address in the list) and its text (an offset in the buffer).
    std::array<const void*, DXFSection::Count> releasedPairs{};
    std::array<size_t, DXFSection::Count> releasedText{};
};
