/*
 * Writes the placement's relations as JSON, each type number serving as an index into the text
 * table.
 */
#include "Elements/TElementPlacement.h"

#include <json/value.h>

#include "Elements/ElementJson.h"

namespace {

// The order is the numbering: type 2 is written as "reference line", and a number outside 0 to 4
// becomes "unknown".
const char* const kRelationTexts[] = {"begin", "end", "reference line", "reference line endpoints", "intersection"};
constexpr ElementJson::EnumTexts kRelations{kRelationTexts, 5};

} // namespace

void TElementPlacement::ToJson(Json::Value& out) const
{
    for (const TPlacementRelation& relation : relations) {
        Json::Value written(Json::objectValue);
        written["type"] = kRelations.Text(relation.type, "unknown");
        written["id"] = relation.id;
        out["relations"].append(std::move(written));
    }
}

void TElementPlacement::FromJson(const Json::Value&)
{
}
