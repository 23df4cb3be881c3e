#pragma once
// The readers of an attribute's details, one per host attribute type: each gets
// the attribute from the host and writes its header into "header" and its own data
// into "details"; with `definitions` some also read the attribute's definition
// (dash items, hatch lines, pens, layers, stamp parameters, profile drawing).
// Pens write their members straight into the attribute's object, layers their
// header. A definition that cannot be read ends the reader with the host's code;
// a definition whose counts reach past its lists with APIERR_BADPARS.
#include "Api/AttributeTypes.h"

namespace Json {
class Value;
}

namespace AttributeReaders {

// The result of a profile whose drawing the host cannot read.
constexpr GSErrCode DrawingUnreadable = 8458;

// 0 or a host code; APIERR_BADELEMENTTYPE for a type without a reader.
GSErrCode ReadAttributeDetails(Int16 index, Int32 hostType, Json::Value& out, bool definitions);
// The layer's header straight into `out`, with the flags and connection class
// that the combination entry gives it when there is one.
GSErrCode ReadLayerDetails(Int16 index, Json::Value& out, const Host::LayerCombinationEntry* entry);
// {"r", "g", "b"}: each component as a byte (ColorComponentByte).
void WriteColor(const Host::Color& color, Json::Value& out);

} // namespace AttributeReaders
