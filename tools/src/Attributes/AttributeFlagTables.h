#pragma once
// The tables from a header flag bit to the JSON member that carries it, one per
// attribute kind that has flags the catalogue reads, in ascending bit order. The
// member names are part of the catalogue's vocabulary and are kept as stored.
#include <utility>
#include <vector>

#include "GS/GSTypes.h"

namespace Json {
class Value;
}

using FlagTable = std::vector<std::pair<UInt16, const char*>>;

namespace AttributeFlags {

const FlagTable& Layer();
const FlagTable& LineType();
const FlagTable& Fill();
const FlagTable& Texture();

// out[member] = true for every entry whose bit is set in `flags`; clear bits write nothing.
void WriteFlagMembers(const FlagTable& table, UInt16 flags, Json::Value& out);
// Sets (true) or clears (false) the bit of every table member present in `in`.
UInt16 ApplyFlagMembers(const FlagTable& table, const Json::Value& in, UInt16 flags);

} // namespace AttributeFlags
