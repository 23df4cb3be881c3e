#pragma once
// The texts the attribute readers write for the host's enumerations; every value
// outside a table gives its last text ("illegal", "invalid").
#include <string>

#include "GS/GSTypes.h"

namespace AttributeEnumTexts {

const char* LineItemTypeToString(Int32 value);
const char* FillTypeToString(Int32 value);
const char* FillOrientationToString(Int32 value);
const char* ParameterTypeToString(Int32 value);
const char* RoundingToString(Int32 value);
const char* CharCodeToString(Int32 value);
// "0x" and each of the eight bytes as "%x" (no leading zero: 0x0F gives "f").
std::string BitPatternToString(const UInt8 (&pattern)[8]);

} // namespace AttributeEnumTexts
