/*
 * Converts a roof's type and shared shell members to and from JSON, and links a new roof record's
 * placement and quantities to themselves.
 */
#include "Elements/TRoofInfo.h"

#include <json/value.h>

#include "Elements/ElementJson.h"

namespace {

// The texts stand in RoofType order, so EPoly (1) pairs with "poly".
const char* const kRoofTypeTexts[] = {"plane", "poly"};
constexpr ElementJson::EnumTexts kRoofTypes{kRoofTypeTexts, 2};

} // namespace

void TRoofAttributesHolder::ToJson(Json::Value& out) const
{
    out["roof_type"] = kRoofTypes.Text(roof_type, "invalid roof type");
    WriteShellBase(out);
}

void TRoofAttributesHolder::FromJson(const Json::Value& in)
{
    ReadShellBase(in);
    ElementJson::ReadEnum(in, "roof_type", kRoofTypes, EPlane, roof_type);
}

TRoofInfo::TRoofInfo(const TStringId& id) : TElementInfoOf(id, EElementRoof)
{
    placement.placement_link = &placement;
    quantities.layers_link = &quantities;
}
