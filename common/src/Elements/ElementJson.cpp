/*
 * Converts the pieces that element records share to and from JSON. Ids pass through one rule that
 * turns a JSON value into text, which the id's own Set then takes, and enumerated values go
 * through text tables indexed by the value. The scalar readers hand the field's current value over
 * as the default, so a missing member changes nothing.
 */
#include "Elements/ElementJson.h"

#include <json/value.h>

#include "Diagnostics/exceptions.h"
#include "Formats/JsonUtils.h"

namespace {

const char* const kStructureTypes[] = {"basic", "composite", "profile"};
// Parallel to kStructureTypes: both are indexed by the TStructureRef type values, so their entries
// must stay in the order of those constants.
const char* const kStructureIdMembers[] = {"building_material", "composite", "profile"};

// The id text of a member by the id rule.
std::string IdText(const Json::Value& member)
{
    // asInt cuts off a fraction, so 12.7 gives "12" and 0.4 gives the empty id; a number outside
    // the int range raises the library's error.
    if (member.isNumeric()) {
        const int value = member.asInt();
        return value != 0 ? std::to_string(value) : std::string();
    }
    return member.asString();
}

template <typename Id>
void ReadId(const Json::Value& in, const char* name, Id& id)
{
    // find tells an absent member from one that holds null: the first leaves the id alone, the
    // second empties it.
    const Json::Value* member = in.find(name, name + std::char_traits<char>::length(name));
    if (member != nullptr)
        id.Set(IdText(*member));
}

} // namespace

void ReadStringId(const Json::Value& in, const char* name, TStringId& id)
{
    ReadId(in, name, id);
}

void ReadLongStringId(const Json::Value& in, const char* name, TLongStringId& id)
{
    ReadId(in, name, id);
}

namespace ElementJson {

namespace {

const char* const kExtrusionTypeTexts[] = {"rectangle", "circle", "profile"};

} // namespace

// The count has to follow the array by hand, since Text and Value use it as their only upper
// bound.
const EnumTexts kExtrusionTypes{kExtrusionTypeTexts, 3};

const char* EnumTexts::Text(int32_t value, const char* fallback) const
{
    return value >= 0 && value < count ? texts[value] : fallback;
}

int32_t EnumTexts::Value(const std::string& text, int32_t fallback) const
{
    for (int value = 0; value < count; ++value) {
        if (text == texts[value])
            return value;
    }
    return fallback;
}

void WriteIdWhenSet(Json::Value& out, const char* name, const char* id)
{
    if (id[0] != '\0')
        out[name] = id;
}

void ReadDouble(const Json::Value& in, const char* name, double& value)
{
    value = JsonUtils::GetMemberDoubleValue(in, name, value);
}

void ReadBool(const Json::Value& in, const char* name, bool& value)
{
    value = JsonUtils::GetMemberBoolValue(in, name, value);
}

void ReadInt(const Json::Value& in, const char* name, int32_t& value)
{
    value = JsonUtils::GetMemberIntValue(in, name, value);
}

void ReadEnum(const Json::Value& in, const char* name, const EnumTexts& texts, int32_t fallback, int32_t& value)
{
    if (in.isMember(name))
        value = texts.Value(in[name].asString(), fallback);
}

Json::Value ToJson(const TGrossNet& pair)
{
    Json::Value out(Json::objectValue);
    out["gross"] = pair.gross;
    out["net"] = pair.net;
    return out;
}

Json::Value ToJson(const TRange& range)
{
    Json::Value out(Json::objectValue);
    out["min"] = range.min;
    out["max"] = range.max;
    return out;
}

Json::Value ToJson(const TSizePair& size)
{
    Json::Value out(Json::objectValue);
    out["width"] = size.width;
    out["height"] = size.height;
    return out;
}

Json::Value ToJson(const TOpeningLevels& levels)
{
    Json::Value out(Json::objectValue);
    out["nominal"] = levels.nominal;
    out["reveal"] = levels.reveal;
    out["opposite"] = levels.opposite;
    return out;
}

Json::Value PlanPoint(double x, double y)
{
    Json::Value out(Json::objectValue);
    out["x"] = x;
    out["y"] = y;
    return out;
}

void WriteStructure(const TStructureRef& structure, Json::Value& out)
{
    // Mapping other values to basic keeps the index inside both tables: a type of 7 is written as
    // "basic" with its id under "building_material".
    const int type = structure.structure_type == TStructureRef::EComposite || structure.structure_type == TStructureRef::EProfile
        ? structure.structure_type
        : TStructureRef::EBasic;
    out["structure_type"] = kStructureTypes[type];
    out[kStructureIdMembers[type]] = structure.id;
}

void ReadStructure(const Json::Value& in, TStructureRef& structure)
{
    if (!in.isMember("structure_type"))
        return;
    const std::string text = in["structure_type"].asString();
    // -1 is no index of the table, so it can only mean an unknown text.
    const int type = EnumTexts{kStructureTypes, 3}.Value(text, -1);
    if (type < 0)
        throw KXException("Invalid structure type: " + text);
    // Read into a local first, so that an id that throws leaves the structure's type and id both
    // unchanged. When the id member is absent, the empty local replaces the old id.
    TStringId id;
    ReadStringId(in, kStructureIdMembers[type], id);
    structure.structure_type = type;
    structure.id = id;
}

} // namespace ElementJson
