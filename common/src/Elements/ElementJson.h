#pragma once
// The pieces of the element JSON that the parts of every element kind share: the id
// readers, the value forms (gross/net pairs, ranges, reveal sides, sill and head
// heights, plan points, structures) and the enumerated texts.
//
// Readers follow one rule: a member that is absent leaves its field as it was.
// Numbers and booleans are read leniently (a member that cannot be read counts as
// absent); ids and texts of the wrong JSON kind raise the JSON library's error.
#include <cstdint>
#include <string>

#include "Elements/TGrossNet.h"
#include "Elements/TOpeningLevels.h"
#include "Elements/TRange.h"
#include "Elements/TSizePair.h"
#include "Elements/TStructureRef.h"
#include "Formats/TLongStringId.h"
#include "Formats/TStringId.h"
#include "Library/DLLExport.h"

namespace Json {
class Value;
}

// Reads the member into the id when it is present: a number as its decimal text
// (0 as the empty id), null as the empty id, a boolean as "true" or "false", a text
// as itself. A text too long for the id throws KXException "Too long string ID" and
// leaves the id unchanged; an array or object raises the JSON library's error.
DLLExport void ReadStringId(const Json::Value& in, const char* name, TStringId& id);
DLLExport void ReadLongStringId(const Json::Value& in, const char* name, TLongStringId& id);

namespace ElementJson {

// A table of enumerated texts indexed by value from 0.
struct EnumTexts {
    const char* const* texts;
    int count;

    // The text of the value, or the fallback outside the table.
    const char* Text(int32_t value, const char* fallback) const;
    // The value of the exact text, or the fallback when no entry has it.
    int32_t Value(const std::string& text, int32_t fallback) const;
};

// The extrusion types of beam and column segments: rectangle, circle, profile.
extern const EnumTexts kExtrusionTypes;

// Writes the id under the name only when it is not empty.
void WriteIdWhenSet(Json::Value& out, const char* name, const char* id);
// The member's double, or the current value when it is absent or unreadable.
void ReadDouble(const Json::Value& in, const char* name, double& value);
void ReadBool(const Json::Value& in, const char* name, bool& value);
void ReadInt(const Json::Value& in, const char* name, int32_t& value);
// When the member is present, its text (which must be a JSON text, number,
// boolean or null) parsed through the table, unknown texts giving the fallback.
void ReadEnum(const Json::Value& in, const char* name, const EnumTexts& texts, int32_t fallback, int32_t& value);

Json::Value ToJson(const TGrossNet& pair);
Json::Value ToJson(const TRange& range);
Json::Value ToJson(const TSizePair& size);
Json::Value ToJson(const TOpeningLevels& levels);
// {"x", "y"}
Json::Value PlanPoint(double x, double y);

// "structure_type" ("basic" for every type but composite and profile) and the id
// under "building_material", "composite" or "profile".
void WriteStructure(const TStructureRef& structure, Json::Value& out);
// Only when "structure_type" is present: the type of that text and the id from its
// member (absent: empty). Any other text throws KXException "Invalid structure
// type: " with the text, and the structure keeps its value.
void ReadStructure(const Json::Value& in, TStructureRef& structure);

} // namespace ElementJson
