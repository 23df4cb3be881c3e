/*
 * Writes and reads the JSON members that the door-like elements share, for their holders to call
 * from their own ToJson and FromJson. The ids appear only when set, while width and height are
 * written even at 0.
 */
#include "Elements/TOpeningAttributes.h"

#include <json/value.h>

#include "Elements/ElementJson.h"

using namespace ElementJson;

void TOpeningAttributes::WriteOpeningMembers(Json::Value& out) const
{
    WriteIdWhenSet(out, "pen", pen);
    WriteIdWhenSet(out, "material", material);
    WriteIdWhenSet(out, "parent", parent);
    out["width"] = width;
    out["height"] = height;
    WriteIdWhenSet(out, "object", object);
    WriteIdWhenSet(out, "object_type", object_type);
    WriteIdWhenSet(out, "label", label);
    WriteIdWhenSet(out, "name", name);
}

// "name" is written but not taken back, so the record keeps the name it has.
void TOpeningAttributes::ReadOpeningMembers(const Json::Value& in)
{
    ReadStringId(in, "pen", pen);
    ReadStringId(in, "material", material);
    ReadStringId(in, "parent", parent);
    ReadDouble(in, "width", width);
    ReadDouble(in, "height", height);
    ReadLongStringId(in, "object", object);
    ReadLongStringId(in, "object_type", object_type);
    ReadStringId(in, "label", label);
}
