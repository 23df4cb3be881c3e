/*
 * Moves the pens, lines and structure between the fields and the caller's JSON object, at the same
 * level as the caller's own members.
 */
#include "Elements/TShellBaseAttributes.h"

#include <json/value.h>

#include "Elements/ElementJson.h"

using namespace ElementJson;

void TShellBaseAttributes::WriteShellBase(Json::Value& out) const
{
    WriteIdWhenSet(out, "pen", pen);
    WriteIdWhenSet(out, "line", line);
    WriteIdWhenSet(out, "contour_pen", contour_pen);
    WriteIdWhenSet(out, "contour_line", contour_line);
    WriteStructure(structure, out);
}

void TShellBaseAttributes::ReadShellBase(const Json::Value& in)
{
    // The names must match those in WriteShellBase, or a written id is not found again.
    ReadStringId(in, "pen", pen);
    ReadStringId(in, "line", line);
    ReadStringId(in, "contour_pen", contour_pen);
    ReadStringId(in, "contour_line", contour_line);
    ReadStructure(in, structure);
}
