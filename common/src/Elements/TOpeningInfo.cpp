/*
 * Builds opening records and converts their placement to and from JSON, putting the orientation
 * and shape after the door members.
 */
#include "Elements/TOpeningInfo.h"

#include <json/value.h>

#include "Elements/ElementJson.h"

using namespace ElementJson;

namespace {

const char* const kShapeTypeTexts[] = {"rectangular", "circular", "polygon"};
constexpr EnumTexts kShapeTypes{kShapeTypeTexts, 3};

} // namespace

void TOpeningPlacementHolder::ToJson(Json::Value& out) const
{
    WriteDoorMembers(out);
    out["vertical"] = vertical;
    out["shape_type"] = kShapeTypes.Text(shape_type, "polygon");
}

void TOpeningPlacementHolder::FromJson(const Json::Value& in)
{
    ReadDoorMembers(in);
    ReadBool(in, "vertical", vertical);
    // The current shape is also the fallback, so an unknown text changes nothing.
    ReadEnum(in, "shape_type", kShapeTypes, shape_type, shape_type);
}

TOpeningInfo::TOpeningInfo(const TStringId& id) : TElementInfoOf(id, EElementOpening)
{
    // Only the layers are linked here; parameters_link stays null, as an opening has no
    // parameters.
    quantities.layers_link = &quantities;
}
