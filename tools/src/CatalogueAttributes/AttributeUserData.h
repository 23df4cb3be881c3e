#pragma once
// The catalogue data of host attributes, kept by the base add-on as attribute
// user data and reached through its command 'KXC2' ("operation" "get" or "set",
// "type", "index", and for "set" the document's text as "data", empty for a
// document without content). The writers store a fresh attribute's document
// without looking and an existing attribute's only when its stored text differs.
//
// In a debug build of the library the writers log their decisions in lines
// tagged "USERDATA3527"; SetDecisionLinesForTests turns them on or off.
#include <optional>
#include <string>

#include "GS/GSTypes.h"

namespace Host {
struct AttributeHeader;
}
class KorvexUserData;
struct CompositeStruct;

// The stored document into `userData` (reset when the read fails): 0, the
// base add-on's or host's error, or the parser's result for unreadable text.
GSErrCode GetAttributeUserData(const Host::AttributeHeader& header, KorvexUserData& userData);
GSErrCode SetAttributeUserData(const Host::AttributeHeader& header, const KorvexUserData& userData);
// Stores the composite's catalogue document without comparing.
GSErrCode UpdateCompositeUserDataAC(const Host::AttributeHeader& header, const CompositeStruct& record);
// Stores the document unless the stored one has the same text; `kindName` names
// the attribute kind in the log lines.
GSErrCode UpdateUserDataIfChanged(const Host::AttributeHeader& header, KorvexUserData& userData, const std::string& kindName);

namespace AttributeUserData {

// Whether the "USERDATA3527" lines are written: the library's debug-build flag
// unless a test has chosen.
bool DecisionLinesEnabled();
void SetDecisionLinesForTests(std::optional<bool> enabled);

} // namespace AttributeUserData
