#pragma once
// Element records of every kind filled with a value in each member, so that every
// member of the element JSON is written at least once.
#include <memory>

#include "Elements/TElementInfo.h"
#include "Elements/TElementType.h"

namespace korvex::test {

// The thirteen kinds that have records.
extern const TElementType kRecordKinds[13];

// A record of the kind with header, geometry, user data, IFC data, solid operations
// and the kind's attributes, placement and quantities filled.
std::unique_ptr<TElementInfo> FilledRecord(TElementType type);

} // namespace korvex::test
