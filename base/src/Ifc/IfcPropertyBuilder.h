#pragma once
// The host IFC property records built from the IFC property model of a user-data
// document's "IFC" block.
#include <vector>

#include "Api/IfcTypes.h"

class KorvexUserData;
class IFCUserDataProperty;

namespace KorvexBase {

API_IFCProperty BuildHostProperty(const IFCUserDataProperty& property);
// Every property of the document's "IFC" block, set by set, in order; none when
// the document has no such block.
std::vector<API_IFCProperty> BuildHostProperties(KorvexUserData& data);

} // namespace KorvexBase
