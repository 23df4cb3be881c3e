#pragma once
// Catalogue fills as host fill records and definitions, and the checks that tell
// whether an existing host fill is the same as a new one. Doubles compare
// exactly (a NaN on either side is unequal) except spacings, which are the same
// when both are at most kSpacingTolerance.
#include <cstdint>
#include <string>

#include "GS/GSTypes.h"

struct API_Attribute;
struct API_AttributeDef;
struct FillStruct;

namespace FillRecords {

constexpr double kSpacingTolerance = 0.00002;
// The largest number of part lengths one fill line can carry (the host counts them in 16 bits).
constexpr std::size_t kMaxPartLengths = 65535;
// The host memory library's code for exhausted memory.
constexpr GSErrCode kOutOfMemory = -108;

// The record's fields into the host fill (name and header index aside).
void FillFromRecord(const FillStruct& record, API_Attribute& attribute);

} // namespace FillRecords

// Up to 8 bytes from pairs of hexadecimal digits; an odd last digit and digits
// beyond the 16th are ignored.
void ParseFillBitPattern(API_Attribute& attribute, const std::string& text);
// The vector fill's lines and part lengths into new handles, counted in the
// record: APIERR_BADPARS for a line of more than 65,535 parts, -108 without memory.
GSErrCode BuildVectorFillDefinition(API_Attribute& attribute, API_AttributeDef& definition, const FillStruct& record);
// The symbol fill's lines and arcs into new handles, the three other symbol lists empty.
GSErrCode BuildSymbolFillDefinition(API_Attribute& attribute, API_AttributeDef& definition, const FillStruct& record);

bool IsSameBitPattern(const API_Attribute& newFill, const API_Attribute& existing);
bool IsSameFill(const API_Attribute& newFill, const API_Attribute& existing);
// Against the stored definition of the fill the new header's index names (the
// one the host left there); false when it cannot be read.
bool IsSameSymbolFill(const API_Attribute& newFill, const API_AttributeDef& newDefinition);
bool IsSameVectorFill(const API_Attribute& newFill, const API_AttributeDef& newDefinition);
