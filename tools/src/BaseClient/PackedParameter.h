#pragma once
// Bytes (an element's GUID) as a text entry of an add-on command's parameter
// list, packed 7 bits to a character with the high bit of each set, so that the
// text holds no NUL: n bytes become (8 n + 7) / 7 characters, 16 bytes 19.
#include <cstddef>
#include <string>

#include "GS/GSTypes.h"

namespace AddonCommands {
class ParameterList;
}

// The longest entry name, its NUL included.
constexpr std::size_t PackedParameterNameSize = 64;

// The n bytes as (8 n + 7) / 7 characters, each with bit 7 set.
std::string PackedParameterText(const void* bytes, std::size_t count);

// Adds the entry named `name`, or for an index of 0 or more "<name>_<index>"
// (refused with APIERR_BADPARS when that does not fit PackedParameterNameSize);
// the host's answer.
GSErrCode AddPackedParameter(AddonCommands::ParameterList& list, const char* name, const void* bytes,
    std::size_t count, int index = -1);
