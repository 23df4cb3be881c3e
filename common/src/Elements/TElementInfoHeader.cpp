/*
 * Converts the element header to and from JSON. Both directions use the same member names and the
 * same renovation table, so a member renamed in one has to be renamed in the other.
 */
#include "Elements/TElementInfoHeader.h"

#include <json/value.h>

#include "Elements/ElementJson.h"

namespace {

using namespace ElementJson;

const char* const kRenovationTexts[] = {"new", "existing", "demolished"};
constexpr EnumTexts kRenovations{kRenovationTexts, 3};

const char* RenovationText(int32_t renovation)
{
    // -1 has no place in the table and gets its own text here; read back, "undefined" matches no
    // table entry and so gives -1 again.
    return renovation == TElementInfoHeader::EUndefined ? "undefined" : kRenovations.Text(renovation, "invalid renovation");
}

} // namespace

void TElementInfoHeader::ToJson(Json::Value& out) const
{
    out["id"] = id;
    out["type"] = ElementTypeToString(type);
    WriteIdWhenSet(out, "group", group);
    WriteIdWhenSet(out, "hotlink", hotlink);
    // A header without a floor writes kFloorNotSet itself, -2147483648, so a reader must test for
    // that value.
    out["floor"] = floor;
    out["layer"] = layer;
    out["renovation"] = RenovationText(renovation);
    WriteIdWhenSet(out, "renovation_filter", renovation_filter);
    WriteIdWhenSet(out, "team_owner", team_owner);
    WriteIdWhenSet(out, "team_lock", team_lock);
    WriteIdWhenSet(out, "design_option", design_option);
}

void TElementInfoHeader::FromJson(const Json::Value& in)
{
    ReadStringId(in, "id", id);
    if (in.isMember("type"))
        type = ElementTypeFromString(in["type"].asString());
    ReadStringId(in, "group", group);
    ReadStringId(in, "hotlink", hotlink);
    ReadInt(in, "floor", floor);
    ReadInt(in, "layer", layer);
    ReadEnum(in, "renovation", kRenovations, EUndefined, renovation);
    ReadStringId(in, "renovation_filter", renovation_filter);
    ReadStringId(in, "team_owner", team_owner);
    ReadStringId(in, "team_lock", team_lock);
    ReadLongStringId(in, "design_option", design_option);
}
