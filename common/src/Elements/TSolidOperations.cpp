/*
 * Converts the two operation lists of an element to and from JSON arrays, with one helper pair
 * serving both "operators" and "targets".
 */
#include "Elements/TSolidOperations.h"

#include <json/value.h>

#include "Elements/ElementJson.h"

namespace {

using namespace ElementJson;

// "substract_up" is the spelling that the web interface knows.
const char* const kOperationTexts[] = {"subtract", "substract_up", "subtract_down", "intersect", "add"};
// A text's position is its Operation value: ESubtractUp (1) pairs with "substract_up", EAdd (4)
// with "add".
constexpr EnumTexts kOperations{kOperationTexts, 5};

void WriteList(const std::vector<TSolidInfo>& list, const char* name, Json::Value& out)
{
    for (const TSolidInfo& info : list) {
        Json::Value written(Json::objectValue);
        written["element"] = info.element;
        written["operation"] = kOperations.Text(info.operation, "unknown");
        written["ignore_holes"] = info.ignore_holes;
        written["operator_attributes"] = info.operator_attributes;
        // The first append turns the new null member into an array, so a list without entries
        // never creates the member.
        out[name].append(std::move(written));
    }
}

void ReadList(const Json::Value& in, const char* name, std::vector<TSolidInfo>& list)
{
    if (!in.isMember(name))
        return;
    // Filled apart from the target and moved in at the end, so an exception partway leaves this
    // list unchanged. A present but empty array ends up clearing it.
    std::vector<TSolidInfo> read;
    for (const Json::Value& element : in[name]) {
        TSolidInfo info;
        ReadStringId(element, "element", info.element);
        ReadEnum(element, "operation", kOperations, TSolidInfo::EIntersect, info.operation);
        ReadBool(element, "ignore_holes", info.ignore_holes);
        ReadBool(element, "operator_attributes", info.operator_attributes);
        read.push_back(info);
    }
    list = std::move(read);
}

} // namespace

void TSolidOperations::ToJson(Json::Value& out) const
{
    WriteList(operators, "operators", out);
    WriteList(targets, "targets", out);
}

void TSolidOperations::FromJson(const Json::Value& in)
{
    ReadList(in, "operators", operators);
    ReadList(in, "targets", targets);
}
